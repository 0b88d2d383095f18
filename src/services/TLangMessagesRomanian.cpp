// The built-in texts of language 22, so that it has its texts even when the database holds none.
// Database texts read later replace them.
#include "TLangMessages.h"

namespace
{

// A row pairs a message number with its text. The pointers refer to string literals, which live
// for the whole run, so nothing here has to be freed.
struct BuiltInText
{
    // Unique within the table, though two numbers may carry the same text, as 21 and 22 do. Gaps
    // are normal: 24 is followed by 30, and a number absent here gets no text from InsertRomanian.
    int Number;
    const char* Text;
};

// In ascending number.
const BuiltInText ROMANIAN_TEXTS[] = {
    {0, "Jocul este întrerupt. Vă rugăm să așteptați."},
    {10, "Recuperarea ultimul joc."},
    {20, "Jocul nou începe. Pregătiți-vă pentru plasarea pariurilor."},
    {21, "Pariurile sunt deschise. Plasați pariurile."},
    {22, "Pariurile sunt deschise. Plasați pariurile."},
    {23, "Pariurile se inchid. Grăbește-te."},
    {24, "Grăbește-te! Acceptarea ultimelor pariuri."},
    {30, "Pariurile s-au închis. Se asteapta numarul castigator..."},
    {31, "Se citeste numarul castigator.Va rugam asteptati..."},
    {40, "Joc finalizat Mulțumesc."},
    {51, "Eroare baza de date)."},
    {52, "Eroare baza de date)."},
    {53, "Eroare baza de date)."},
    {61, "Joc oprit.Cilindrul nu poate indentifica bila"},
    {62, "Eroare joc. Numarul castigator a fost cunoscut în timp ce pariurile au fost deschise."},
    {65, "Joc oprit. Două bile în cilindru."},
    {66, "Joc oprit. Nu se poate citi numărul castigator."},
    {67, "Joc oprit. Numarul castigator a fost citit de mai multe ori."},
    {68, "Joc oprit.Verificarea numarului nu a reușit. Chemati operatorul."},
    {71, "Joc oprit.Eroare de comunicatie"},
    {73, "Eroare joc..CB configuration este corupt. Se incearca recuperarea"},
    {81, "Joc oprit. Ușa este deschisă."},
    {82, "Eroare joc...Aruncarea bilei este suspendata"},
    {83, "Eroare joc..Eroare la numararea tururilor bilei"},
    {84, "Joc oprit. Bila a fost găsita în cilindru dupa aruncare"},
    {85, "Joc oprit. Bila a fost găsita în cilindru după ridicarea tamburului"},
    {86, "Joc oprit. Bila a fost găsita pe roata și circumferința acesteia."},
    {87, "Joc oprit. Două bile pe roata"},
    {88, "Joc oprit. Nu există nici o bila detectata în cilindru."},
    {89, "Joc oprit. Viteza rotii a fost schimbata in mod anormal"},
    {90, "Vă rugăm să apăsați butonul 'Continua' din meniul de operator"},
    {100, "Repornire ruleta."},
    {101, "Repornire terminal"},
    {102, "Intrare in mod economisire energie"},
    {103, "Pană de curent vă rugăm să faceți plata. Închidere ruleta"},
    {106, "Închidere ruleta."},
    {110, "Joc terminat. Se efectueaza Plata câștigurilor..."},
    {120, "Modul de colectare a banilor. Vă rugăm să așteptați..."},
    {121, "Modul de colectare a banilor. Vă rugăm să așteptați..."},
    {624, "Informatii"},
    {709, "Credit"},
    {788, "Vă rugăm să chemati operatorul..."},
    {1011, "Credit"},
    {1526, "Pariu minim"},
    {1527, "Pariu maxim"},
    {1548, "Statisticile se bazează pe ultimele rezultate."},
    {1549, "Istoric"},
    {1550, "Roșu"},
    {1551, "Verde"},
    {1552, "Negru"},
    {1553, "Impar"},
    {1554, "Zero"},
    {1555, "Par"},
    {1729, "Numere Fierbinti"},
    {1730, "Numere reci"},
};

// Selects the descriptor that receives the rows; another value would put the Romanian texts under
// a different language.
const int ROMANIAN = 22;

} // namespace

// Returns 0 once each row has been passed to the descriptor, or -1 with nothing added when the
// language has no descriptor. It has to run before the database texts are read, because the later
// text wins.
int TLangMessages::InsertRomanian()
{
    TLangDescriptor* language = GetDescriptor(ROMANIAN);
    // Checked before the loop, which would otherwise dereference a null pointer on its first row.
    if (!language)
        return -1;
    // The loop takes its bounds from the array itself, so a new text needs only a new row in the
    // table and no count to keep in step.
    for (const BuiltInText& row : ROMANIAN_TEXTS)
        language->AddLangMessage(row.Number, 0, row.Text);
    return 0;
}

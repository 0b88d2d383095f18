// The instance registry of the game database service: registering this process, reading the
// registered instances, their status, and removing them.
//
// Every caller's text or number reaches the database as a bound parameter. MAC addresses compare
// NULL-safely: a registration without a MAC stores NULL, and the empty text finds that row again.

#include "TGameDBSrv.h"

#include "MyUtilsText.h"
#include "TLogManager.h"

#include <cstdint>

namespace
{

// ReadInstanceRow fetches these columns by position, 1 to 13, so a column added or moved here must
// be added or moved there too. The last one turns the timestamp into milliseconds since 1970: one
// second past the epoch reads as 1000.
const char* const INSTANCE_COLUMNS =
    "INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_STATUS, INSTANCE_MAC_ADDRESS, "
    "INSTANCE_PHYSICAL_IP, INSTANCE_LISTEN_PORT, INSTANCE_SSH_PORT, INSTANCE_SCP_FOLDER, INSTANCE_VIDEO_URL, "
    "INSTANCE_AUDIO_URL, INSTANCE_SUPPORTED_FEATURES, "
    "DATEDIFF(millisecond, TIMESTAMP'1970-01-01 00:00', INSTANCE_LAST_UPDATE_TIMESTAMP)";

// The condition on the MAC column for one bound text; the empty text also matches NULL.
const char* const MAC_MATCHES = "COALESCE(INSTANCE_MAC_ADDRESS, '') = ?";

// The tail is appended directly after the table name, so it must begin with a space, as in " WHERE
// INSTANCE_ID = ?".
std::string SelectInstances(const std::string& tail)
{
    return std::string("SELECT ") + INSTANCE_COLUMNS + " FROM INSTANCES" + tail;
}

// Registration stores a missing text as NULL, not as an empty text; this is why MAC_MATCHES has to
// treat the two alike.
void SetTextOrNull(IBPP::Statement& st, int param, const std::string& text)
{
    if (text.empty())
        st->SetNull(param);
    else
        st->Set(param, text);
}

// Negative means "not given" and becomes NULL, while 0 is a real value: a ForceIndex of -1 is sent
// as NULL, a ForceIndex of 0 as 0.
void SetNumberOrNull(IBPP::Statement& st, int param, int number)
{
    if (number < 0)
        st->SetNull(param);
    else
        st->Set(param, static_cast<int32_t>(number));
}

// The engine's own text of an error, on one line.
std::string EngineText(const IBPP::SQLException& e)
{
    std::string text = e.what();
    const std::string marker = "Engine Message:\n";
    // Everything up to and including the marker is dropped; a text without the marker is kept
    // whole. "Engine Message:\nfirst\nsecond" becomes "first second".
    const size_t start = text.find(marker);
    if (start != std::string::npos)
        text = text.substr(start + marker.size());
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Runs the registration and fetches its row (the selectable procedure does its work then); false
// without a row. Two programs registering at the same time may both choose the same new number; the
// one that finds the other's row (a duplicate key, or a conflict with the other's uncommitted row)
// tries again in a fresh transaction, which sees that row and chooses the next number. Other errors
// pass on, their text kept in description.
bool ExecuteRegistration(IBPP::Statement& st, std::string& description)
{
    try
    {
        st->Execute();
        return st->Fetch();
    }
    catch (const IBPP::SQLException& e)
    {
        // Filled before the error is sorted, so the caller has the text whether the registration
        // is retried or the error passes on.
        description = EngineText(e);
        const int code = e.SqlCode();
        // -803 is Firebird's duplicate key code, and the other two cover lock and update
        // conflicts. A lost link is excluded first, because a fresh transaction on a dead
        // connection cannot succeed.
        if (!e.LinkLost() && (code == -803 || code == -913 || code == -901))
            throw RetryInNewTransaction("instance registration collided with another one: " + description);
        throw;
    }
}

// Each feature gets a closing semicolon, the last one too: {"A", "B"} becomes "A;B;" and an empty
// list becomes an empty text. ReadInstanceRow splits the same format, so a feature name must not
// contain a semicolon.
std::string JoinFeatures(const std::vector<std::string>& features)
{
    std::string text;
    for (const std::string& feature : features)
        text += feature + ";";
    return text;
}

// Reads the current row of an instance select into the record; NULL columns leave their field.
void ReadInstanceRow(IBPP::Statement& st, TGameDBSrv::Instance& inst)
{
    // The positions follow INSTANCE_COLUMNS. Callers that read several rows pass a fresh record
    // for each, since a NULL column would otherwise keep the previous row's value.
    st->Get(1, inst.ID);
    st->Get(2, inst.Type);
    st->Get(3, inst.Number);
    st->Get(4, inst.Status);
    st->Get(5, inst.MAC);
    st->Get(6, inst.PhysicalIP);
    st->Get(7, inst.Port);
    st->Get(8, inst.SSHPort);
    st->Get(9, inst.SCPFolder);
    st->Get(10, inst.VideoURL);
    st->Get(11, inst.AudioURL);
    std::string features;
    st->Get(12, features);
    // Unlike the other fields, Features is replaced even when the column is NULL, because the
    // local text is then still empty.
    inst.Features = MyUtils::string2vector(features, ";", true);
    st->Get(13, inst.LastUpdateTimestamp);
    // Set only after the whole row was read, which separates a record from the table from one that
    // RegisterInstance puts together itself.
    inst.bValid = true;
}

// Runs a prepared statement: 0, or -1 when it failed.
int ExecutePrepared(IBPP::Statement& st)
{
    try
    {
        st->Execute();
        return 0;
    }
    catch (const RollbackTransaction&)
    {
        // This exception is a signal for the surrounding transaction code and must get through;
        // turning it into -1 like the others would hide the rollback request.
        throw;
    }
    catch (...)
    {
        // The error is reported here because the caller's lambda then returns -1 normally, and the
        // surrounding TryTransaction sees no exception.
        kivra_db::ReportCaughtQuery("TGameDBSrv: instance statement");
        return -1;
    }
}

// Prepares, binds the texts in order and runs one statement: 0, or -1 on any failure.
int ExecuteDirect(IBPP::Statement& st, const std::string& sql, const std::vector<std::string>& texts)
{
    // Prepare is inside the try block as well, so a statement the server refuses to prepare gives
    // -1 just like one that fails while running. An UPDATE or DELETE that matches no row is no
    // failure and gives 0.
    try
    {
        st->Prepare(sql);
        // Statement parameters count from 1 and the vector from 0, so texts[0] fills the first
        // question mark. The texts must stand in the order of the placeholders.
        for (size_t i = 0; i < texts.size(); ++i)
            st->Set(static_cast<int>(i + 1), texts[i]);
        st->Execute();
        return 0;
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv: instance statement", sql);
        return -1;
    }
}

} // namespace

// The comparison is exact and case-sensitive against whole entries: "AB" does not satisfy a search
// for "A". A record without features answers false to every question.
bool TGameDBSrv::Instance::HasFeature(const std::string& feature) const
{
    for (const std::string& own : Features)
        if (own == feature)
            return true;
    return false;
}

// Registers through the INSTANCE_REGISTER procedure in one TryTransaction, then reads the stored
// row back through GetInstance in another. Description ends up holding the procedure's caption, or
// the engine's text when the call failed with a database error.
TGameDBSrv::Registration TGameDBSrv::RegisterInstance(const std::string& Type, const std::string& MACAddress,
                                                      const std::string& PhysicalIP, int ListenPort, int SSHPort,
                                                      const std::string& SCPFolder, const std::string& VideoURL,
                                                      const std::string& AudioURL, const std::string& Features,
                                                      int ForceIndex, Instance& InstanceOut,
                                                      std::string& Description)
{
    // Clears whatever the caller passed in, so an early return leaves an empty record and not the
    // data of an earlier instance.
    InstanceOut = Instance();
    std::string newID;
    std::string newType;
    int32_t newNumber = -1;
    const Registration result = TryTransaction<Registration>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_INSTANCE_ID, RES_INSTANCE_TYPE, RES_INSTANCE_TYPE_INDEX, RES_RESULT, RES_CAPTION "
                        "FROM INSTANCE_REGISTER(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            st->Set(1, Type);
            SetTextOrNull(st, 2, MACAddress);
            SetTextOrNull(st, 3, PhysicalIP);
            SetNumberOrNull(st, 4, ListenPort);
            SetNumberOrNull(st, 5, SSHPort);
            SetTextOrNull(st, 6, SCPFolder);
            SetTextOrNull(st, 7, VideoURL);
            SetTextOrNull(st, 8, AudioURL);
            SetTextOrNull(st, 9, Features);
            SetNumberOrNull(st, 10, ForceIndex);
            // On a collision this call throws RetryInNewTransaction out of the lambda, and the
            // next attempt prepares and binds everything again.
            if (!ExecuteRegistration(st, Description))
                return Registration::NoAnswer;
            // Preset so that a NULL RES_RESULT counts as no answer and not as one of the
            // procedure's real results.
            int32_t procedureResult = static_cast<int32_t>(Registration::NoAnswer);
            st->Get(1, newID);
            st->Get(2, newType);
            st->Get(3, newNumber);
            st->Get(4, procedureResult);
            st->Get(5, Description);
            return static_cast<Registration>(procedureResult);
        },
        Registration::NoAnswer, false);
    // NoAnswer covers both a missing row and a failed transaction. There is no procedure result to
    // log in either case, so it leaves before the logging below.
    if (result == Registration::NoAnswer)
        return result;

    const int procedureResult = static_cast<int>(result);
    // The result was cast from a plain number and may lie outside the named values. The upper
    // bound turns away anything beyond NumberTakenOver, whatever Registered says about it.
    if (!Registered(result) || procedureResult > static_cast<int>(Registration::NumberTakenOver))
    {
        kivra_sdl2::logman::WriteLog(5, 0, "INSTANCE_REGISTER returned error %d -> '%s'", procedureResult,
                                     Description.c_str());
        kivra_sdl2::logman::WriteLog(5, 0, "Input params for INSTANCE_REGISTER: '%s', '%s', '%s', %d, %d",
                                     Type.c_str(), MACAddress.c_str(), PhysicalIP.c_str(), ListenPort, ForceIndex);
        return result;
    }

    // The read-back uses the ID the procedure returned and the MAC the caller gave. An empty MAC
    // was stored as NULL and still matches here.
    if (GetInstance(newID, MACAddress, InstanceOut) != Lookup::Found)
    {
        // The row could not be read back: the procedure's answer still names the instance, so the
        // caller does not go on without an identity. The record stays marked as not read.
        InstanceOut = Instance();
        InstanceOut.ID = newID;
        // The procedure may leave the type NULL; the type the caller asked for then stands in.
        // Number stays -1 if no number was returned.
        InstanceOut.Type = newType.empty() ? Type : newType;
        InstanceOut.Number = newNumber;
        kivra_sdl2::logman::WriteLog(4, 0, "Registered instance '%s' could not be read back", newID.c_str());
    }
    return result;
}

// Leaves the decision to the INSTANCE_UPDATE_STATUS procedure and passes on its result and
// caption, whereas UpdateInstanceStatus2 writes the table itself. The index is bound as text.
TGameDBSrv::StatusUpdate TGameDBSrv::UpdateInstanceStatus(const std::string& InstanceID,
                                                          const std::string& InstanceType,
                                                          const std::string& InstanceIndex,
                                                          const std::string& InstanceNewStatus,
                                                          std::string& Description)
{
    return TryTransaction<StatusUpdate>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("SELECT RES_RESULT, RES_CAPTION FROM INSTANCE_UPDATE_STATUS(?, ?, ?, ?)");
            st->Set(1, InstanceID);
            st->Set(2, InstanceType);
            st->Set(3, InstanceIndex);
            st->Set(4, InstanceNewStatus);
            st->Execute();
            if (!st->Fetch())
                return StatusUpdate::NoAnswer;
            // A NULL result column leaves this value, so it is reported like a missing row.
            int32_t result = static_cast<int32_t>(StatusUpdate::NoAnswer);
            st->Get(1, result);
            st->Get(2, Description);
            return static_cast<StatusUpdate>(result);
        },
        StatusUpdate::NoAnswer, false);
}

// Keeps "no such row" (NotFound) apart from "could not ask" (Failed), which callers must not mix
// up. Inst is written only after a row was fetched, so NotFound leaves it unchanged.
TGameDBSrv::Lookup TGameDBSrv::GetInstance(const std::string& ID, const std::string& MAC, Instance& Inst)
{
    return TryTransaction<Lookup>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare(SelectInstances(std::string(" WHERE INSTANCE_ID = ? AND ") + MAC_MATCHES));
            st->Set(1, ID);
            st->Set(2, MAC);
            st->Execute();
            if (!st->Fetch())
                return Lookup::NotFound;
            ReadInstanceRow(st, Inst);
            return Lookup::Found;
        },
        Lookup::Failed, false);
}

// Searches by ID alone, so it finds the rows of one ID under different MAC addresses. Out is
// appended to and not cleared, and the returned count covers everything in it; -4 reports a failed
// transaction.
int TGameDBSrv::FindInstances(const std::string& ID, std::vector<Instance>& Out)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare(SelectInstances(" WHERE INSTANCE_ID = ?"));
            st->Set(1, ID);
            st->Execute();
            while (st->Fetch())
            {
                Instance inst;
                ReadInstanceRow(st, inst);
                Out.push_back(inst);
            }
            return static_cast<int>(Out.size());
        },
        -4, false);
}

// Reads every instance and filters here, because the features are stored as one joined text and
// must be compared entry by entry. A record stays when it has all required features and none of
// the excluded ones; empty lists filter nothing.
int TGameDBSrv::GetRegisteredInstances(std::vector<Instance>& InstanceOut,
                                       const std::vector<std::string>& RequiredFeatures,
                                       const std::vector<std::string>& ExcludeFeatures)
{
    // Cleared before the transaction starts, so old entries are gone even when the query fails and
    // -4 comes back.
    InstanceOut.clear();
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Execute(SelectInstances(" ORDER BY INSTANCE_SUPPORTED_FEATURES desc, INSTANCE_TYPE desc, "
                                        "INSTANCE_TYPE_NUMBER asc"));
            while (st->Fetch())
            {
                Instance inst;
                ReadInstanceRow(st, inst);
                // With stored features "A;B;", a required list {"A"} passes the first loop, but an
                // excluded list {"B"} then sets keep to false and the record is dropped.
                bool keep = true;
                for (const std::string& feature : RequiredFeatures)
                    if (!inst.HasFeature(feature))
                    {
                        keep = false;
                        break;
                    }
                // keep is part of the loop condition, so a record already rejected is not checked
                // further and a later pass cannot turn it back to true.
                for (size_t i = 0; keep && i < ExcludeFeatures.size(); ++i)
                    keep = !inst.HasFeature(ExcludeFeatures[i]);
                if (keep)
                    InstanceOut.push_back(inst);
            }
            return static_cast<int>(InstanceOut.size());
        },
        -4, false);
}

// Sets the status only while the current one is none of those in OnlyIfNot. Check and change
// happen in a single UPDATE, so no other program can alter the status between them.
int TGameDBSrv::UpdateInstanceStatus2(const std::string& InstanceID, const std::string& MAC,
                                      const std::string& InstanceNewStatus, const std::vector<std::string>& OnlyIfNot)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            std::string sql = std::string("UPDATE INSTANCES SET INSTANCE_STATUS = ? WHERE INSTANCE_ID = ? AND ") +
                              MAC_MATCHES;
            // IS DISTINCT FROM treats NULL as an ordinary value, so a row that has no status yet
            // is still updated; with <> the comparison would be unknown and the row skipped.
            for (size_t i = 0; i < OnlyIfNot.size(); ++i)
                sql += " AND INSTANCE_STATUS IS DISTINCT FROM ?";
            st->Prepare(sql);
            st->Set(1, InstanceNewStatus);
            st->Set(2, InstanceID);
            st->Set(3, MAC);
            // The first three parameters are fixed, so two entries in OnlyIfNot become parameters
            // 4 and 5.
            for (size_t i = 0; i < OnlyIfNot.size(); ++i)
                st->Set(static_cast<int>(4 + i), OnlyIfNot[i]);
            // The result tells only whether the statement ran: 0 also comes back when no row
            // matched or an excluded status blocked the change.
            return ExecutePrepared(st);
        },
        -4, false);
}

// The port plays one of two roles: with bUpdatePort it is a new value to store, without it a
// condition the row must already meet. In the second case a row with another port, or with none,
// stays unchanged and the result is still 0.
int TGameDBSrv::UpdateInstance(const Instance& instance, bool bUpdatePort)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            std::string sql = "UPDATE INSTANCES SET INSTANCE_STATUS = ?, INSTANCE_PHYSICAL_IP = ?, "
                              "INSTANCE_SSH_PORT = ?, INSTANCE_SCP_FOLDER = ?, INSTANCE_VIDEO_URL = ?, "
                              "INSTANCE_AUDIO_URL = ?, INSTANCE_SUPPORTED_FEATURES = ?";
            if (bUpdatePort)
                sql += ", INSTANCE_LISTEN_PORT = ?";
            sql += std::string(" WHERE INSTANCE_ID = ? AND ") + MAC_MATCHES;
            if (!bUpdatePort)
                sql += " AND INSTANCE_LISTEN_PORT = ?";
            st->Prepare(sql);
            // The counter must advance in the order of the question marks above. After seven
            // common values, an update of the port binds port 8, ID 9 and MAC 10; otherwise it is
            // ID 8, MAC 9 and port 10.
            int param = 1;
            // Values are bound as they stand: an empty text is stored as an empty text here, not
            // as NULL as in RegisterInstance.
            st->Set(param++, instance.Status);
            st->Set(param++, instance.PhysicalIP);
            st->Set(param++, static_cast<int32_t>(instance.SSHPort));
            st->Set(param++, instance.SCPFolder);
            st->Set(param++, instance.VideoURL);
            st->Set(param++, instance.AudioURL);
            st->Set(param++, JoinFeatures(instance.Features));
            if (bUpdatePort)
                st->Set(param++, static_cast<int32_t>(instance.Port));
            st->Set(param++, instance.ID);
            st->Set(param++, instance.MAC);
            if (!bUpdatePort)
                st->Set(param++, static_cast<int32_t>(instance.Port));
            return ExecutePrepared(st);
        },
        -4, false);
}

// Stamps the row with the database server's time, so the clocks of the client machines play no
// part. ReadInstanceRow later delivers this stamp as LastUpdateTimestamp. It runs on
// CurrentStatement without a TryTransaction of its own.
int TGameDBSrv::UpdateInstanceActive(const std::string& InstanceID, const std::string& MACAddress)
{
    return ExecuteDirect(CurrentStatement, std::string("UPDATE INSTANCES SET INSTANCE_LAST_UPDATE_TIMESTAMP = GETEXACTTIMESTAMPUTC() "
                                     "WHERE INSTANCE_ID = ? AND ") +
                             MAC_MATCHES,
                         {InstanceID, MACAddress});
}

int TGameDBSrv::UpdateInstanceMAC(const std::string& InstanceID, const std::string& oldMAC, const std::string& newMAC)
{
    // The new address comes first in the list because the SET placeholder precedes those of the
    // condition. An empty oldMAC finds a row without an address, which is how a first address can
    // be filled in.
    return ExecuteDirect(CurrentStatement, std::string("UPDATE INSTANCES SET INSTANCE_MAC_ADDRESS = ? WHERE INSTANCE_ID = ? AND ") +
                             MAC_MATCHES,
                         {newMAC, InstanceID, oldMAC});
}

// Deletes only the row with this ID and this MAC; rows of the same ID under another MAC stay. A
// missing row also gives 0.
int TGameDBSrv::RemoveInstance(const std::string& InstanceID, const std::string& MAC)
{
    return ExecuteDirect(CurrentStatement, std::string("DELETE FROM INSTANCES WHERE INSTANCE_ID = ? AND ") + MAC_MATCHES,
                         {InstanceID, MAC});
}

// Ignores the MAC, so every row registered under this ID goes.
int TGameDBSrv::RemoveAllInstances(const std::string& InstanceID)
{
    return ExecuteDirect(CurrentStatement, "DELETE FROM INSTANCES WHERE INSTANCE_ID = ?", {InstanceID});
}

// Deletes what other tables hold for the instance and leaves its row in INSTANCES alone. Each
// delete stands on its own: a failing one is reported by ExecuteDirect, the next still runs, and
// the method returns 0 in every case.
int TGameDBSrv::ClearInstanceData(const std::string& InstanceID)
{
    ExecuteDirect(CurrentStatement, "DELETE FROM CONFIGURATION WHERE CLIENT_IP = ?", {InstanceID});
    ExecuteDirect(CurrentStatement, "DELETE FROM COMMAND_QUEUE WHERE CMD_FOR = ?", {InstanceID});
    // The ID is passed twice because each question mark needs its own value; transfers in both
    // directions are removed.
    ExecuteDirect(CurrentStatement, "DELETE FROM CREDIT_TRANSFERS WHERE FROM_IP = ? OR TO_IP = ?", {InstanceID, InstanceID});
    ExecuteDirect(CurrentStatement, "DELETE FROM DIGITAL_COUNTERS WHERE CLIENT_IP = ?", {InstanceID});
    return 0;
}

std::string TGameDBSrv::GetMachineID()
{
    return TryTransaction<std::string>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // Asks Firebird's system catalogue whether the table exists, because a select on a
            // missing table would already fail when it is prepared.
            st->Execute("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='SYM_NODE'");
            if (st->Fetch())
            {
                std::string node;
                st->Execute("SELECT NODE_ID FROM SYM_NODE WHERE NODE_GROUP_ID!='master'");
                // When the table exists but has no node outside the 'master' group, the result is
                // an empty text; the parameter below is not consulted in that case.
                if (st->Fetch())
                    st->Get(1, node);
                return node;
            }
            // Reached only in a database without the SYM_NODE table.
            return GetParamStrForIP("GLOBAL", "ROULETTE_NAME");
        },
        std::string(), false);
}

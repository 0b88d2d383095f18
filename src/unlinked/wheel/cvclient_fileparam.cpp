// Settings files on the controller, read and rewritten through its shell. Every text is passed as
// a literal: quoted for the shell, and escaped inside the sed expression; lines are looked up as
// fixed strings.

#include "cvclient_cmd.h"

#include "ShellText.h"

namespace cvclientdrv
{

namespace
{
// Long enough for the worker to take the command up and the controller to answer.
const unsigned int kFileCommandTimeoutMs = 3000;

int ScriptResultCode(const std::string& result)
{
    if (result == "!Error2!")
        return -2;
    if (result == "!timeout!")
        return -3;
    if (result == "!Error3!")
        return -4;
    if (result == "!Error1!")
        return -5;
    return 0;
}
} // namespace

int SetFileParam(ThInst h, const std::string& FileName, const std::string& ParamName, const std::string& NewValue,
                 bool IsString, const std::string& PrependString, const std::string& AppendString)
{
    if (!h || FileName.empty() || ParamName.empty() || NewValue.empty())
        return -1;
    const std::string value = IsString ? PrependString + "\"" + NewValue + "\"" + AppendString
                                       : PrependString + NewValue + AppendString;
    // Every line that begins with the name and has more after it gets the new rest.
    const std::string expression =
        "s/^\\(" + SedPatternLiteral(ParamName) + "\\)..*$/\\1" + SedReplacementLiteral(value) + "/";
    const std::string file = ShellQuote(FileName);
    const std::string copy = ShellQuote(FileName + "_TMP");
    const std::string command = "sed -e " + ShellQuote(expression) + " -- " + file + " > " + copy +
                                " && cat -- " + copy + " > " + file + "; rc=$?; rm -f -- " + copy +
                                "; [ $rc -eq 0 ]";
    return ScriptResultCode(ExecuteBashScript(h, command, kFileCommandTimeoutMs));
}

std::string GetFileParam(ThInst h, const std::string& FileName, const std::string& ParamName, bool IsString,
                         const std::string& ParseFields)
{
    if (!h || FileName.empty() || ParamName.empty())
        return "";
    const std::string delimiter = IsString ? "\"" : ParamName.substr(ParamName.size() - 1);
    // The fields' words joined by single spaces, without globbing and without a final line break.
    const std::string command = "set -f; set -- $(grep -F -e " + ShellQuote(ParamName) + " -- " +
                                ShellQuote(FileName) + " | cut -d " + ShellQuote(delimiter) + " -f " +
                                ShellQuote(ParseFields) + "); printf '%s' \"$*\"";
    return ExecuteBashScript(h, command, kFileCommandTimeoutMs);
}

} // namespace cvclientdrv

// The instance registry against the real server: registration, reading back, status and removal.
#include "CapturedLog.h"
#include "ServiceTaskTest.h"
#include "TGameDBSrv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Instance = TGameDBSrv::Instance;
using Registration = TGameDBSrv::Registration;
using StatusUpdate = TGameDBSrv::StatusUpdate;

// A default record is recognisably unregistered: the ID is empty, the numbers are -1 and IsValid
// is false. Later tests use that to tell a row that was read back from one that was not.
TEST(InstanceRecord, DefaultsAndExactFeatureNames)
{
    Instance record;
    EXPECT_EQ("", record.ID);
    EXPECT_EQ("VOID", record.Type);
    EXPECT_EQ(-1, record.Number);
    EXPECT_EQ("OFFLINE", record.Status);
    EXPECT_EQ(6666, record.Port);
    EXPECT_EQ(-1, record.SSHPort);
    EXPECT_TRUE(record.Features.empty());
    EXPECT_EQ(0, record.LastUpdateTimestamp);
    EXPECT_FALSE(record.IsValid());

    // The second, empty entry mirrors what a stored list ending in a semicolon reads back as. The
    // lookups then pin a match on the whole name and its case, so neither "REMOTE" nor lower case
    // counts.
    record.Features = {"REMOTE_CONTROL", ""};
    EXPECT_TRUE(record.HasFeature("REMOTE_CONTROL"));
    EXPECT_FALSE(record.HasFeature("remote_control"));
    EXPECT_FALSE(record.HasFeature("REMOTE"));
}

// Shares the two steps these tests repeat: registering a machine with a fixed address and ports,
// and reading one column straight from INSTANCES without going through the service. NextTask
// stands between a write by the service and the probe's look at it, and between rows the probe
// inserts and the service's reading of them; keep that order when adding checks.
class InstanceRegistry : public kivra_test::ServiceTaskTest<TGameDBSrv>
{
protected:
    // Registers like the application does; the answer of the procedure.
    Registration Register(const std::string& type, const std::string& mac, Instance& out, int forceIndex = -1,
                 const std::string& features = "REMOTE_CONTROL;")
    {
        // The procedure's text is dropped here, so a test that checks it, or needs other ports or
        // an empty address, calls RegisterInstance itself.
        std::string description;
        // A forceIndex of -1 leaves the number to the procedure, while a value from 1 up asks for
        // that very number.
        return service.RegisterInstance(type, mac, "127.0.0.1", 6000, 22, "", "", "", features, forceIndex, out,
                                        description);
    }

    std::string Column(const std::string& column, const std::string& id)
    {
        // The cast lets numbers and texts be compared alike, and the '<null>' marker keeps NULL
        // apart from an empty text. Both arguments become part of the statement as they are, so
        // they must not contain quotes.
        return probe.Value<std::string>("SELECT COALESCE(CAST(" + column + " AS VARCHAR(500)), '<null>') FROM INSTANCES "
                                        "WHERE INSTANCE_ID = '" + id + "'");
    }
};

// The ID is the type, an underscore and the number: the first BILLBOARD in an empty table gets 1
// and so BILLBOARD_1. The other fields must match what Register passed in.
TEST_F(InstanceRegistry, RegistrationReadsTheNewRowBack)
{
    Instance out;
    ASSERT_EQ(Registration::Registered, Register("BILLBOARD", "00:11:22:33:44:55", out));
    EXPECT_TRUE(out.IsValid());
    EXPECT_EQ("BILLBOARD_1", out.ID);
    EXPECT_EQ("BILLBOARD", out.Type);
    EXPECT_EQ(1, out.Number);
    EXPECT_EQ("OFFLINE", out.Status);
    EXPECT_EQ("00:11:22:33:44:55", out.MAC);
    EXPECT_EQ("127.0.0.1", out.PhysicalIP);
    EXPECT_EQ(6000, out.Port);
    EXPECT_EQ(22, out.SSHPort);
    // The default feature text "REMOTE_CONTROL;" ends in a separator, so splitting it leaves an
    // empty second entry.
    EXPECT_EQ((std::vector<std::string>{"REMOTE_CONTROL", ""}), out.Features);
    // The bound lies in July 2017. A time given in seconds would be a number about a thousand
    // times smaller and fail here.
    EXPECT_GT(out.LastUpdateTimestamp, 1500000000000LL) << "milliseconds since 1970";

    // The same machine again keeps its number; another one gets the next.
    Instance again, other;
    EXPECT_EQ(Registration::RegisteredAgain, Register("BILLBOARD", "00:11:22:33:44:55", again));
    EXPECT_EQ("BILLBOARD_1", again.ID);
    EXPECT_EQ(Registration::Registered, Register("BILLBOARD", "AA:BB:CC:DD:EE:FF", other));
    EXPECT_EQ("BILLBOARD_2", other.ID);
}

TEST_F(InstanceRegistry, EmptyTextsAndNegativeNumbersAreStoredAsNullAndTheRowIsFoundAgain)
{
    Instance out;
    std::string description;
    // Every optional argument is empty or -1, and the forced number 3 shows in the ID even though
    // no BILLBOARD_1 or BILLBOARD_2 exists.
    ASSERT_EQ(Registration::Registered,
              service.RegisterInstance("BILLBOARD", "", "", -1, -1, "", "", "", "", 3, out, description));
    NextTask();
    EXPECT_EQ("BILLBOARD_3", out.ID) << "the forced index names the instance";
    EXPECT_TRUE(out.IsValid()) << "a registration without a MAC finds its own row";
    // The port was passed as -1 but reads 6666, so the field kept its default and was not filled
    // from the argument.
    EXPECT_EQ(6666, out.Port) << "NULL columns leave the defaults";
    EXPECT_EQ(-1, out.SSHPort);
    EXPECT_EQ(std::vector<std::string>{""}, out.Features) << "no features read back as one empty text";
    // The columns are read directly because the record cannot show whether an empty text came from
    // NULL or from an empty string.
    for (const char* column : {"INSTANCE_MAC_ADDRESS", "INSTANCE_PHYSICAL_IP", "INSTANCE_LISTEN_PORT",
                               "INSTANCE_SSH_PORT", "INSTANCE_SCP_FOLDER", "INSTANCE_VIDEO_URL",
                               "INSTANCE_AUDIO_URL", "INSTANCE_SUPPORTED_FEATURES"})
        EXPECT_EQ("<null>", Column(column, "BILLBOARD_3")) << column;
}

TEST_F(InstanceRegistry, AProcedureErrorIsLoggedAndLeavesTheRecordEmpty)
{
    CapturedLog log;
    Instance out;
    // Preset so that the empty ID afterwards proves that a refused registration clears the
    // caller's record instead of leaving old data in it.
    out.ID = "stale";
    std::string description;
    // Only the empty type causes the refusal. The other arguments are easy to recognise in the
    // logged parameters.
    EXPECT_EQ(Registration::NoType,
              service.RegisterInstance("", "MAC", "10.0.0.1", 1, 2, "", "", "", "", -1, out, description));
    EXPECT_EQ("No instance type given", description);
    EXPECT_EQ("", out.ID);
    EXPECT_FALSE(out.IsValid());
    auto lines = log.Containing("INSTANCE_REGISTER");
    // One refusal gives two lines in this order: the error with its number and text, then the
    // parameters. In the parameter line -1 follows the port 1, where the C++ call has the SSH port
    // 2, so the two orders differ.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(5u, lines[0].LogType);
    EXPECT_NE(std::string::npos, lines[0].Message.find("INSTANCE_REGISTER returned error -1 -> 'No instance type given'"));
    EXPECT_NE(std::string::npos, lines[1].Message.find("Input params for INSTANCE_REGISTER: '', 'MAC', '10.0.0.1', 1, -1"));
}

// Each answer the registration and the status update can give, by its name: the values are the
// procedures' own (a refusal's log line gives the number), and only the registrations count as such.
TEST_F(InstanceRegistry, EachAnswerHasItsName)
{
    // A hundred characters do not fit the procedure's parameter, so the call itself fails. That
    // gives NoAnswer (-4), which is not one of the procedure's own refusals.
    const std::string tooLong(100, 'X');
    struct Case
    {
        const char* what;
        std::string type;
        const char* mac;
        int forceIndex;
        Registration expected;
        int value;
        bool registered;
    };
    // The order of the rows matters because they share one table: the first creates BILLBOARD_1
    // for M1, the second meets it again, and the third forces number 1 for M2 while M1 holds it.
    // The status updates further down need that same BILLBOARD_1.
    const Case registrations[] = {
        {"a new instance", "BILLBOARD", "M1", -1, Registration::Registered, 0, true},
        {"the same machine again", "BILLBOARD", "M1", -1, Registration::RegisteredAgain, 1, true},
        {"the number from another machine", "BILLBOARD", "M2", 1, Registration::NumberTakenOver, 2, true},
        {"no type", "", "M1", -1, Registration::NoType, -1, false},
        {"a type the procedure cannot take", tooLong, "M1", -1, Registration::NoAnswer, -4, false},
    };
    for (const Case& c : registrations)
    {
        SCOPED_TRACE(c.what);
        Instance out;
        const Registration answer = Register(c.type, c.mac, out, c.forceIndex);
        EXPECT_EQ(c.value, static_cast<int>(answer));
        EXPECT_EQ(c.expected, answer);
        EXPECT_EQ(c.registered, TGameDBSrv::Registered(answer));
        // The ID goes with the answer: the three successful registrations fill it, the refusal and
        // the failed call leave it empty.
        EXPECT_EQ(c.registered, !out.ID.empty());
        NextTask();
    }
    // None of the rows above provokes this answer, so only its number is pinned.
    EXPECT_EQ(-2, static_cast<int>(Registration::InvalidNumber)) << "the procedure's refusal of a negative number";

    struct Update
    {
        const char* what;
        std::string id;
        const char* number;
        StatusUpdate expected;
        int value;
    };
    // An existing ID is not enough: BILLBOARD_1 with number 7 gets the same NoSuchInstance as an
    // ID that is in no row.
    const Update updates[] = {
        {"the instance", "BILLBOARD_1", "1", StatusUpdate::Updated, 0},
        {"another number", "BILLBOARD_1", "7", StatusUpdate::NoSuchInstance, -1},
        {"an ID nobody has", "NOBODY_1", "", StatusUpdate::NoSuchInstance, -1},
        {"an ID the procedure cannot take", tooLong, "", StatusUpdate::NoAnswer, -4},
    };
    for (const Update& u : updates)
    {
        SCOPED_TRACE(u.what);
        std::string description;
        const StatusUpdate answer = service.UpdateInstanceStatus(u.id, "", u.number, "ONLINE", description);
        EXPECT_EQ(u.value, static_cast<int>(answer));
        EXPECT_EQ(u.expected, answer);
        NextTask();
    }
}

TEST_F(InstanceRegistry, ARowThatCannotBeReadBackStillNamesTheInstance)
{
    // The installation's database writes MAC addresses in capitals.
    probe.Execute("CREATE TRIGGER INSTANCES_MAC_UPPER FOR INSTANCES ACTIVE BEFORE INSERT OR UPDATE AS "
                  "BEGIN NEW.INSTANCE_MAC_ADDRESS = UPPER(NEW.INSTANCE_MAC_ADDRESS); END");
    Instance out;
    // The trigger stores AA:BB:CC:DD:EE:FF, so looking the new row up by the lower-case MAC finds
    // nothing. The registration still counts, and ID, type and number are filled in: BILLBOARD and
    // 4 give BILLBOARD_4.
    ASSERT_EQ(Registration::Registered, Register("BILLBOARD", "aa:bb:cc:dd:ee:ff", out, 4));
    // IsValid tells whether the row was read back, not whether the registration worked; for that a
    // caller has to look at the returned answer.
    EXPECT_FALSE(out.IsValid());
    EXPECT_EQ("BILLBOARD_4", out.ID);
    EXPECT_EQ("BILLBOARD", out.Type);
    EXPECT_EQ(4, out.Number);
}

TEST_F(InstanceRegistry, StatusUpdatesNeedAMatchingInstance)
{
    Instance out;
    ASSERT_EQ(Registration::Registered, Register("BILLBOARD", "M1", out));
    std::string description;
    EXPECT_EQ(StatusUpdate::Updated, service.UpdateInstanceStatus("BILLBOARD_1", "BILLBOARD", "1", "ONLINE", description));
    // The ID and type are right and only the number 2 is wrong, which is enough to refuse the
    // update.
    EXPECT_EQ(StatusUpdate::NoSuchInstance,
              service.UpdateInstanceStatus("BILLBOARD_1", "BILLBOARD", "2", "OFFLINE", description));
    EXPECT_EQ(StatusUpdate::NoSuchInstance, service.UpdateInstanceStatus("NOBODY_1", "", "", "OFFLINE", description));
    NextTask();
    // Neither of the two refused OFFLINE updates may have replaced the status set first.
    EXPECT_EQ("ONLINE", Column("INSTANCE_STATUS", "BILLBOARD_1"));

    const std::vector<std::string> onlyIfNot{"ONLINE"};
    // The result is 0 whether the status is written or held back by the list, so only the column
    // tells the two cases apart. Here the current ONLINE is in the list and BUSY is not stored.
    EXPECT_EQ(0, service.UpdateInstanceStatus2("BILLBOARD_1", "M1", "BUSY", onlyIfNot));
    NextTask();
    EXPECT_EQ("ONLINE", Column("INSTANCE_STATUS", "BILLBOARD_1")) << "left alone while ONLINE";
    EXPECT_EQ(0, service.UpdateInstanceStatus2("BILLBOARD_1", "M1", "BUSY", {}));
    NextTask();
    EXPECT_EQ("BUSY", Column("INSTANCE_STATUS", "BILLBOARD_1"));
}

TEST_F(InstanceRegistry, ListsFilterByFeaturesAndKeepTheirOrder)
{
    // RNG_2 goes in before RNG_1, so the order expected below cannot simply be that of insertion.
    probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_MAC_ADDRESS, "
                  "INSTANCE_SUPPORTED_FEATURES, INSTANCE_VIDEO_URL) VALUES "
                  "('RNG_2', 'RNG', 2, 'R2', 'RNG;VIDEO;', 'rtsp://127.0.0.1/cam2')");
    probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_MAC_ADDRESS, "
                  "INSTANCE_SUPPORTED_FEATURES) VALUES ('RNG_1', 'RNG', 1, 'R1', 'RNG;VIDEO;')");
    probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER, INSTANCE_MAC_ADDRESS, "
                  "INSTANCE_SUPPORTED_FEATURES) VALUES ('RNG_3', 'RNG', 3, 'R3', 'RNG;')");
    probe.Execute("INSERT INTO INSTANCES (INSTANCE_ID, INSTANCE_TYPE, INSTANCE_TYPE_NUMBER) "
                  "VALUES ('BILLBOARD_1', 'BILLBOARD', 1)");
    NextTask();

    std::vector<Instance> all;
    ASSERT_EQ(4, service.GetRegisteredInstances(all, {}, {}));
    std::vector<std::string> ids;
    for (const Instance& inst : all)
        ids.push_back(inst.ID);
    // This is not plain ID order either, which would put BILLBOARD_1 first.
    EXPECT_EQ((std::vector<std::string>{"RNG_1", "RNG_2", "RNG_3", "BILLBOARD_1"}), ids);
    EXPECT_EQ(std::vector<std::string>{""}, all[3].Features);
    EXPECT_EQ("rtsp://127.0.0.1/cam2", all[1].VideoURL);

    struct Case
    {
        std::vector<std::string> required, excluded, expected;
    };
    // An instance must have all required features and none of the excluded ones. RNG_3 lacks
    // VIDEO, so it drops out when VIDEO is required and alone remains when VIDEO is excluded.
    // "rng" finds nothing because case counts, and BILLBOARD_1, which has no features, passes an
    // exclusion.
    const Case cases[] = {
        {{"RNG"}, {}, {"RNG_1", "RNG_2", "RNG_3"}},
        {{"RNG"}, {"VIDEO"}, {"RNG_3"}},
        {{"RNG", "VIDEO"}, {}, {"RNG_1", "RNG_2"}},
        {{"rng"}, {}, {}},
        {{}, {"RNG"}, {"BILLBOARD_1"}},
    };
    for (const Case& c : cases)
    {
        // The vector starts with one default record, so a matching list also proves that
        // GetRegisteredInstances replaces the old content.
        std::vector<Instance> found{Instance()};
        int count = service.GetRegisteredInstances(found, c.required, c.excluded);
        ids.clear();
        for (const Instance& inst : found)
            ids.push_back(inst.ID);
        EXPECT_EQ(c.expected, ids);
        EXPECT_EQ(static_cast<int>(c.expected.size()), count);
    }

    // The result 3 is the two records already there plus the one found, so it is the size of the
    // vector and not the number of matches.
    std::vector<Instance> appended(2);
    EXPECT_EQ(3, service.FindInstances("RNG_2", appended)) << "FindInstances appends";
    EXPECT_EQ("RNG_2", appended[2].ID);
}

TEST_F(InstanceRegistry, UpdatesAndRemovalsMatchIdAndMacAlsoWithoutMac)
{
    Instance withMac, withoutMac;
    // The quote in this MAC goes along into the update and the removal below, so those calls must
    // cope with it as well.
    ASSERT_EQ(Registration::Registered, Register("BILLBOARD", "M'1", withMac, -1));
    std::string description;
    ASSERT_EQ(Registration::Registered,
              service.RegisterInstance("BILLBOARD", "", "", -1, -1, "", "", "", "", 5, withoutMac, description));
    ASSERT_TRUE(withMac.IsValid());
    EXPECT_EQ("M'1", withMac.MAC) << "a quote is stored as it is";

    withMac.VideoURL = "http://127.0.0.1:8080/live";
    withMac.Features = {"REMOTE_CONTROL", "VIDEO"};
    // The row still holds port 6000. With false, the update looks for a row with port 7000, finds
    // none and changes nothing, yet returns 0; with true, 7000 is written to the row.
    withMac.Port = 7000;
    EXPECT_EQ(0, service.UpdateInstance(withMac, false));
    NextTask();
    EXPECT_EQ("<null>", Column("INSTANCE_VIDEO_URL", withMac.ID)) << "the port must match without bUpdatePort";
    EXPECT_EQ(0, service.UpdateInstance(withMac, true));
    NextTask();
    EXPECT_EQ("http://127.0.0.1:8080/live", Column("INSTANCE_VIDEO_URL", withMac.ID));
    EXPECT_EQ("7000", Column("INSTANCE_LISTEN_PORT", withMac.ID));
    EXPECT_EQ("REMOTE_CONTROL;VIDEO;", Column("INSTANCE_SUPPORTED_FEATURES", withMac.ID));

    // BILLBOARD_5 has NULL as its MAC, which a plain SQL equality never matches, so the empty old
    // MAC needs its own handling to find the row.
    EXPECT_EQ(0, service.UpdateInstanceMAC("BILLBOARD_5", "", "NEW"));
    NextTask();
    EXPECT_EQ("NEW", Column("INSTANCE_MAC_ADDRESS", "BILLBOARD_5"));

    // Both calls return 0, one with a MAC that is not the row's, so the result does not tell
    // whether a row was removed; the count below does.
    EXPECT_EQ(0, service.RemoveInstance(withMac.ID, "other"));
    EXPECT_EQ(0, service.RemoveInstance(withMac.ID, "M'1"));
    NextTask();
    EXPECT_EQ(0, probe.Count("SELECT COUNT(*) FROM INSTANCES WHERE INSTANCE_ID = '" + withMac.ID + "'"));
    // BILLBOARD_5 is the last row by now, so a count of 0 shows that this call removed it.
    EXPECT_EQ(0, service.RemoveAllInstances("BILLBOARD_5"));
    NextTask();
    EXPECT_EQ(0, probe.Count("SELECT COUNT(*) FROM INSTANCES"));
}

TEST_F(InstanceRegistry, ClearingAnInstanceEmptiesItsRowsElsewhere)
{
    // Both tables get one row for BILLBOARD_1 and one for another receiver, so the checks show
    // what goes and also what has to stay. The CLIENT_IP column holds an instance ID here.
    probe.Execute("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES ('BILLBOARD_1', 'A', 'x')");
    probe.Execute("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) VALUES ('BILLBOARD_2', 'A', 'y')");
    probe.Execute("INSERT INTO COMMAND_QUEUE (CMD_FROM, CMD_FOR, CMD_NAME) VALUES ('X', 'BILLBOARD_1', 'RESTART')");
    probe.Execute("INSERT INTO COMMAND_QUEUE (CMD_FROM, CMD_FOR, CMD_NAME) VALUES ('X', 'GLOBAL', 'RESTART')");
    NextTask();
    EXPECT_EQ(0, service.ClearInstanceData("BILLBOARD_1"));
    NextTask();
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM CONFIGURATION"));
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM COMMAND_QUEUE WHERE CMD_FOR = 'GLOBAL'"));
    // Together with the check before, a total of 1 means the GLOBAL command is the only one left.
    EXPECT_EQ(1, probe.Count("SELECT COUNT(*) FROM COMMAND_QUEUE"));
}

TEST_F(InstanceRegistry, MachineIdComesFromTheReplicationNodeOrTheRouletteName)
{
    // Neither source exists yet, not even the SYM_NODE table, and the answer is an empty text
    // instead of an error.
    EXPECT_EQ("", service.GetMachineID());
    probe.Execute("INSERT INTO CONFIGURATION (CLIENT_IP, ATTR_NAME, ATTR_STRING_VALUE) "
                  "VALUES ('GLOBAL', 'ROULETTE_NAME', 'Hall 3')");
    NextTask();
    EXPECT_EQ("Hall 3", service.GetMachineID());

    // Now both sources are present and the node takes precedence over "Hall 3". Of the two nodes,
    // the one in the group 'master' is passed over although it was inserted first.
    probe.Execute("CREATE TABLE SYM_NODE (NODE_ID VARCHAR(50), NODE_GROUP_ID VARCHAR(50))");
    probe.Execute("INSERT INTO SYM_NODE VALUES ('central', 'master')");
    probe.Execute("INSERT INTO SYM_NODE VALUES ('node-7', 'hall')");
    NextTask();
    EXPECT_EQ("node-7", service.GetMachineID());
}

} // namespace

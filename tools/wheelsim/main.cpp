// wheelsim: a wheel controller for tests and demos, serving "/RPC2" on a loopback address only.
//
//   wheelsim [--address 127.0.0.1] [--port 6600] [--control-port 0] [--start-ms 1000] [--open-ms 1000]
//            [--bets-ms 20000] [--closed-ms 3000] [--spin-ms 4000] [--result-ms 5000] [--finish-ms 2000]
//            [--skip-bet-phases] [--jackpot-levels 3] [--jackpot-win-every 4] [--first-strike 1] [--seed N]
//            [--double-zero] [--manual-clock] [--video-url URL]
//            [--db-server 127.0.0.1/3050 --db-path ALIAS_OR_FILE [--wheel-id WHEEL_1]] [--stamp-file PATH]
//
// The bets run through phase 22, then the late bets phases 23 and 24 over their last tenths, as a
// hall's controller passes them; --skip-bet-phases goes from 22 straight to 30 instead.
// Port 0 takes a free port. Once listening it prints one line, "wheelsim port=<p> control=<c> seed=<s>",
// on standard output. The seed (1 to 100000000) decides the numbers, the lucky numbers and which
// rounds strike which jackpot level: without --seed (or with --seed 0) each run draws a new one, and
// --seed with the printed one plays the same rounds again. --jackpot-win-every N strikes every N-th
// jackpot round; 0 leaves the lucky number to chance, and "never" never lets the ball find it.
// --first-strike L (1 to 3) has the first struck round play for level L instead of the seed's choice.
// The access password that the privileged methods must carry is read from the environment variable
// WHEELSIM_ACCESS_PASSWORD (no check when it is unset or empty).
// With --db-server and --db-path every game and the jackpots are kept in that game database under
// the wheel's identifier, as the hall's controller keeps them; the login is taken from ISC_USER and
// ISC_PASSWORD in the environment, and the levels played from the database's JACKPOT_ENABLE.
// --manual-clock stops the clock: only the control method "sim.AdvanceClock" moves it on. The control
// methods "sim.ManualClock" and "sim.Record" (server, database, wheel id) do the same at run time.
// SIGINT, SIGTERM or the control method "sim.Quit" end it. "sim.Misbehave" makes it a hostile
// controller (TMisbehaviour.h). "sim.HeldAnswers" tells how many answers of the wheel port are
// decided but not sent yet (delayed or dripping). --stamp-file writes a line to PATH each time a
// game-state reply first carries a round's win number (TWinNumberStamp.h).

#include "TMisbehaviour.h"
#include "TRpcHttpServer.h"
#include "TWheelSimulator.h"
#include "TWinNumberStamp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <memory>
#include <string>
#include <thread>

namespace
{
std::atomic<bool> gStop{false};

void OnSignal(int)
{
    gStop = true;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: wheelsim [--address 127.x.x.x] [--port N] [--control-port N] [--start-ms N] [--open-ms N]\n"
                 "                [--bets-ms N] [--closed-ms N] [--spin-ms N] [--result-ms N] [--finish-ms N]\n"
                 "                [--skip-bet-phases]\n"
                 "                [--jackpot-levels 0-3] [--jackpot-win-every N|never] [--first-strike 1-3]\n"
                 "                [--seed N] [--double-zero] [--manual-clock] [--video-url URL]\n"
                 "                [--db-server 127.x.x.x[/port] --db-path ALIAS_OR_FILE [--wheel-id ID]]\n"
                 "                [--stamp-file PATH]\n"
                 "  the database login comes from ISC_USER and ISC_PASSWORD\n");
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool ReadInt(int argc, char** argv, int& i, int& out)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    long value = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || value < 0 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string address = "127.0.0.1";
    int port = 6600;
    int controlPort = 0;
    TWheelGameOptions options;
    int seed = 0;
    bool manualClock = false;
    std::string videoUrl, dbServer, dbPath, wheelId = "WHEEL_1", stampFile;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        bool ok = true;
        if (arg == "--address" && i + 1 < argc)
            address = argv[++i];
        else if (arg == "--port")
            ok = ReadInt(argc, argv, i, port);
        else if (arg == "--control-port")
            ok = ReadInt(argc, argv, i, controlPort);
        else if (arg == "--start-ms")
            ok = ReadInt(argc, argv, i, options.StartMs);
        else if (arg == "--open-ms")
            ok = ReadInt(argc, argv, i, options.OpenMs);
        else if (arg == "--bets-ms")
            ok = ReadInt(argc, argv, i, options.BetsMs);
        else if (arg == "--closed-ms")
            ok = ReadInt(argc, argv, i, options.ClosedMs);
        else if (arg == "--spin-ms")
            ok = ReadInt(argc, argv, i, options.SpinMs);
        else if (arg == "--result-ms")
            ok = ReadInt(argc, argv, i, options.ResultMs);
        else if (arg == "--finish-ms")
            ok = ReadInt(argc, argv, i, options.FinishMs);
        else if (arg == "--jackpot-win-every" && i + 1 < argc && std::string(argv[i + 1]) == "never")
        {
            options.JackpotWinEvery = -1;
            ++i;
        }
        else if (arg == "--jackpot-win-every")
            ok = ReadInt(argc, argv, i, options.JackpotWinEvery);
        else if (arg == "--seed")
            ok = ReadInt(argc, argv, i, seed);
        else if (arg == "--jackpot-levels")
            ok = ReadInt(argc, argv, i, options.JackpotLevels) && options.JackpotLevels <= TWheelGame::kMaxPlayed;
        else if (arg == "--first-strike")
            ok = ReadInt(argc, argv, i, options.FirstStrike) && options.FirstStrike <= TWheelGame::kMaxPlayed;
        else if (arg == "--double-zero")
            options.DoubleZero = true;
        else if (arg == "--skip-bet-phases")
            options.SkipLateBetPhases = true;
        else if (arg == "--manual-clock")
            manualClock = true;
        else if (arg == "--video-url" && i + 1 < argc)
            videoUrl = argv[++i];
        else if (arg == "--db-server" && i + 1 < argc)
            dbServer = argv[++i];
        else if (arg == "--db-path" && i + 1 < argc)
            dbPath = argv[++i];
        else if (arg == "--wheel-id" && i + 1 < argc)
            wheelId = argv[++i];
        else if (arg == "--stamp-file" && i + 1 < argc)
            stampFile = argv[++i];
        else
            ok = false;
        if (!ok)
        {
            Usage();
            return 2;
        }
    }
    if (seed == 0)
        seed = static_cast<int>(std::random_device()() % 100000000u) + 1;
    options.Seed = static_cast<unsigned>(seed);
    if (dbServer.empty() != dbPath.empty() || (!dbServer.empty() && !TGameRecorder::OnLoopback(dbServer)) || wheelId.empty())
    {
        std::fprintf(stderr, "wheelsim: a game database needs both --db-server (on 127.x.x.x) and --db-path\n");
        Usage();
        return 2;
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    TWheelSimulator simulator(options, Environment("WHEELSIM_ACCESS_PASSWORD"));
    if (!dbServer.empty())
        simulator.RecordInto(std::unique_ptr<TGameRecorder>(new TGameRecorder(
            dbServer, dbPath, Environment("ISC_USER"), Environment("ISC_PASSWORD"), wheelId)));
    if (manualClock)
        simulator.UseManualClock();
    if (!videoUrl.empty())
        simulator.SetVideoUrl(videoUrl);
    TMisbehaviour misbehaviour;
    TWinNumberStamp stamp(stampFile);
    TRpcHttpServer wheel(address, [&](const TRpcRequest& r) {
        TRpcAnswer answer = simulator.HandleWheelCall(r);
        misbehaviour.Apply(r, answer);
        stamp.Note(r.Method, answer);
        return answer;
    });
    TRpcHttpServer control(address, [&](const TRpcRequest& r) {
        TRpcAnswer answer;
        if (r.Method == "sim.HeldAnswers")
            return TRpcAnswer::Reply(XmlRpc::XmlRpcValue(wheel.HeldAnswers()));
        return misbehaviour.HandleControl(r, answer) ? answer : simulator.HandleControlCall(r);
    });
    if (!wheel.Listen(port) || !control.Listen(controlPort))
    {
        std::fprintf(stderr, "wheelsim: cannot listen on %s (a 127.x.x.x address and free ports are needed)\n",
                     address.c_str());
        return 1;
    }
    std::printf("wheelsim port=%d control=%d seed=%d\n", wheel.Port(), control.Port(), seed);
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<bool> neverRefuse{false};
    std::thread controlThread([&] { control.Run(stop, neverRefuse); });
    std::thread watcher([&] {
        // The hall plays on whether anybody asks or not: the games move on with the clock.
        for (int i = 0; !gStop && !simulator.Quit; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (i % 5 == 0)
                simulator.Tick();
        }
        // Let the answer to "sim.Quit" go out before the servers close.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    wheel.Run(stop, simulator.Refuse);
    watcher.join();
    controlThread.join();
    return 0;
}

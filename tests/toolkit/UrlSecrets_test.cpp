#include "UrlSecrets.h"

#include <gtest/gtest.h>

#include <string>

using MyUtils::MaskUrlSecrets;

TEST(MaskUrlSecrets, HidesPasswordsAndSecretQueryValuesOnly)
{
    struct Case
    {
        const char* address;
        const char* logged;
    } cases[] = {
        {"rtsp://admin:secret@127.0.0.1:554/stream1", "rtsp://admin:***@127.0.0.1:554/stream1"},
        // Passwords holding the characters that end the user part in a naive reading.
        {"rtsp://admin:se/cr/et@127.0.0.1:554/stream1", "rtsp://admin:***@127.0.0.1:554/stream1"},
        {"rtsp://admin:p@ss@127.0.0.1/live", "rtsp://admin:***@127.0.0.1/live"},
        {"rtsp://admin:a:b@127.0.0.1/live", "rtsp://admin:***@127.0.0.1/live"},
        {"rtsp://admin:@127.0.0.1/live", "rtsp://admin:***@127.0.0.1/live"},
        // Credentials in the query string, by the parameter's name, in any case.
        {"http://127.0.0.1/live?user=cam&password=hunter2", "http://127.0.0.1/live?user=cam&password=***"},
        {"http://127.0.0.1/live?PWD=x&channel=2&Token=abc", "http://127.0.0.1/live?PWD=***&channel=2&Token=***"},
        {"http://127.0.0.1/live?api_key=k1&passwd=p#frag", "http://127.0.0.1/live?api_key=***&passwd=***#frag"},
        {"http://u:p@127.0.0.1/x?secret=s", "http://u:***@127.0.0.1/x?secret=***"},
        // Nothing secret: unchanged.
        {"http://127.0.0.1:8080/live", "http://127.0.0.1:8080/live"},
        {"http://viewer@127.0.0.1/live", "http://viewer@127.0.0.1/live"},
        {"http://127.0.0.1:80/live?user=a:b@c", "http://127.0.0.1:80/live?user=a:b@c"},
        {"http://127.0.0.1/live?flag&key", "http://127.0.0.1/live?flag&key"},
        {"http://127.0.0.1/live#key=x", "http://127.0.0.1/live#key=x"},
        // Local files are not addresses.
        {"/videos/a:b@c.mp4", "/videos/a:b@c.mp4"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.logged, MaskUrlSecrets(c.address)) << c.address;
}

/* A live stream for scripts/bench: serves a clip over HTTP on 127.0.0.1, looping it in real time,
 * to every client that connects, one after another or at once (each connection gets its own ffmpeg
 * writing MPEG-TS straight into the socket). A player that opens the stream twice, or reconnects,
 * finds it at once.
 *
 *   stream_server PORT CLIP      (PORT 0: any free port; prints "port=N" when it listens)
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void Serve(int client, const char* clip)
{
    /* The request itself does not matter: every path is the stream. */
    char request[4096];
    ssize_t n = read(client, request, sizeof request);
    (void)n;
    static const char header[] = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\n\r\n";
    if (write(client, header, sizeof header - 1) < 0)
        _exit(1);
    dup2(client, STDOUT_FILENO);
    close(client);
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
           clip, "-c", "copy", "-f", "mpegts", "pipe:1", (char*)NULL);
    _exit(127);
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: stream_server PORT CLIP\n");
        return 2;
    }
    signal(SIGCHLD, SIG_IGN); /* children are reaped by the system */
    signal(SIGPIPE, SIG_IGN);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[1]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, (struct sockaddr*)&address, &length) != 0)
    {
        perror("stream_server");
        return 1;
    }
    printf("port=%d\n", ntohs(address.sin_port));
    fflush(stdout);
    for (;;)
    {
        int client = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (fork() == 0)
        {
            close(listener);
            Serve(client, argv[2]);
        }
        close(client);
    }
}

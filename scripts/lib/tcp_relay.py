#!/usr/bin/env python3
"""A loopback TCP relay: tcp_relay.py LISTEN_PORT TARGET_PORT.

Accepts on 127.0.0.1:LISTEN_PORT and carries each connection to 127.0.0.1:TARGET_PORT both ways.
Ending the relay cuts every connection through it and refuses new ones, as a server that went away
does (the screen-set script takes the database away so)."""
import asyncio
import sys


async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def carry(client_reader, client_writer, target_port):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer))


async def main(listen_port, target_port):
    server = await asyncio.start_server(lambda r, w: carry(r, w, target_port), "127.0.0.1", listen_port,
                                        reuse_address=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2])))

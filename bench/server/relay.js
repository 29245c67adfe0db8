// The yardstick: the least a deployer could run instead of tumbrix-server. Each connection
// names its room in the query (/play?room=CODE); every message goes to the other seat of the
// room as it is. It checks nothing and keeps nothing but who is in which room.
//   node relay.js PORT   (0 picks a free one; the port is printed)
'use strict';
const { WebSocketServer } = require('ws');

const rooms = new Map();
const server = new WebSocketServer({ host: '127.0.0.1', port: Number(process.argv[2] || 0) });
server.on('connection', (socket, request) => {
  const room = new URL(request.url, 'http://relay').searchParams.get('room') || '';
  const seats = rooms.get(room) || [];
  seats.push(socket);
  rooms.set(room, seats);
  socket.on('message', (data, isBinary) => {
    for (const other of rooms.get(room) || []) {
      if (other !== socket) other.send(data, { binary: isBinary });
    }
  });
  socket.on('close', () => {
    const left = (rooms.get(room) || []).filter((other) => other !== socket);
    if (left.length > 0) rooms.set(room, left);
    else rooms.delete(room);
  });
});
server.on('listening', () => console.log(`relay listening on ${server.address().port}`));
process.on('SIGTERM', () => process.exit(0));

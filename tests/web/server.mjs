// A small static file server for the browser tests: serves one folder on
// 127.0.0.1 at a free port, with the types a browser needs for a WebAssembly
// page.  Also runnable by hand: node server.mjs FOLDER [PORT].
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Starts serving `folder`; resolves to { url, close() }.  The files named in
// `hidden` (paths from the folder) are answered as missing, as a server
// without them would.  With `gzip` the files go compressed to a browser that
// takes it, as most web servers send them.
export async function serve(folder, port = 0, { hidden = [], gzip = false } = {}) {
  const packed = new Map();
  const root = path.resolve(folder);
  const hiddenFiles = new Set(hidden.map((name) => path.resolve(root, name)));
  const server = http.createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      let name = decodeURIComponent(url.pathname);
      if (name.endsWith('/')) name += 'eggcatch.html';
      const file = path.resolve(root, '.' + name);
      if (file !== root && !file.startsWith(root + path.sep)) {
        res.writeHead(403).end();
        return;
      }
      if (hiddenFiles.has(file)) throw new Error('hidden');
      let body = await fs.readFile(file);
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      };
      if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && path.extname(file) !== '.png') {
        if (!packed.has(file)) packed.set(file, zlib.gzipSync(body, { level: 9 }));
        body = packed.get(file);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const { port: bound } = server.address();
  return {
    url: `http://127.0.0.1:${bound}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const folder = process.argv[2] || '.';
  const s = await serve(folder, Number(process.argv[3] || 8000));
  console.log(`Serving ${folder} at ${s.url}eggcatch.html`);
}

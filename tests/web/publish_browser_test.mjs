// A published folder opened in a real browser: reriradi-cli publish makes a folder from a test
// panorama, a web server on 127.0.0.1 serves it, headless Chromium opens the page, and at
// three views set through the page's address the frame the web viewer draws is compared with
// the program's own 360-degree viewer at the same view (PSNR). The server's request log shows
// which tiles each view loaded: the deepest level's, and only the ones in view, at a narrow
// field of view; none of them at a wide one. The first view, title and author must be the
// panorama's metadata; the page opened from the disk shows the panorama too.
//
// usage: node publish_browser_test.mjs CLI TOOL OUT_DIR
//   CLI: reriradi-cli, TOOL: publish_web_tool, OUT_DIR: pictures for a person to look at
//   (view-N.png: the browser's screenshot, ours-N.bmp: the program's viewer).

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [cli, tool, outDir] = process.argv.slice(2);
if (!cli || !tool || !outDir) {
  console.error('usage: node publish_browser_test.mjs CLI TOOL OUT_DIR');
  process.exit(2);
}
const driver = path.join(here, '../../web/node_modules/playwright-core/index.mjs');
const chromiumPath = '/usr/bin/chromium';
for (const [what, file] of [['the browser driver (playwright-core)', driver], ['chromium', chromiumPath]]) {
  if (!fs.existsSync(file)) {
    console.error(`FAIL: ${what} is missing (${file}): tools/install-deps.sh installs it`);
    process.exit(1);
  }
}
const { chromium } = await import(pathToFileURL(driver).href);

// The test panorama: 8192 x 4096 makes four levels of 512-pixel tiles (faces of 326, 652,
// 1304 and 2608 pixels). In a 640 x 480 frame the viewer takes level 2 at a field of view of
// 100 degrees, level 3 at 75 and the deepest, level 4, at 30.
const panoWidth = 8192;
const frame = { width: 640, height: 480 };
const deepest = 4;
const cubeSize = 2608;
const views = [
  { name: 'wide', yaw: 0, pitch: 0, hfov: 100, level: 2 },
  { name: 'towards the zenith', yaw: 120, pitch: 55, hfov: 75, level: 3 },
  { name: 'narrow', yaw: -100, pitch: -35, hfov: 30, level: 4 },
];
// Both viewers sample the same panorama bilinearly, the web viewer through cube-face tiles
// (JPEG quality 85, one more bilinear step, and a coarser level at a wide view) and the
// program's viewer straight from the whole panorama with 8-bit weights. At the same view they
// measured 36.7 to 43.6 dB; the same comparison with the program's view turned by one degree,
// a fault far smaller than a swapped, mirrored or misplaced face or a tile out of place,
// measured 23.7 to 27.6 dB. The threshold sits between the two with a margin to each, and
// every view checks that its turned comparison stays below it.
const minPsnr = 32;

let failures = 0;
function check(ok, message) {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${message}`);
  if (!ok) failures++;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'reriradi_publish_'));
fs.mkdirSync(outDir, { recursive: true });
const pano = path.join(work, 'pano.jpg');
const site = path.join(work, 'site');
execFileSync(tool, ['scene', pano, String(panoWidth)], { stdio: 'inherit' });
const published = execFileSync(cli, ['publish', pano, '-o', site], { encoding: 'utf8' });
console.log(published.trim());

// A static server with a request log.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.jpg': 'image/jpeg' };
let requests = [];
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
  requests.push(name);
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  fs.readFile(file, (error, data) => {
    if (error) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }).end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

// Waits until the viewer has loaded and every tile of the view is drawn (the renderer says so
// a few times in a row), then reads the frame the viewer draws at `view`: RGBA, bottom row
// first. Returns it as a Buffer.
async function viewerFrame(page, view) {
  view.name = view.name || 'first';
  await page.waitForFunction(() => window.panoramaViewer && window.panoramaViewer.isLoaded(), null, { timeout: 60000 });
  await page.waitForFunction(() => {
    const r = window.panoramaViewer.getRenderer();
    window.quiet = r.isLoading() ? 0 : (window.quiet || 0) + 1;
    return window.quiet >= 5;
  }, null, { timeout: 120000, polling: 100 });
  // The view asked for through the address is the one shown, so that the tiles loaded are
  // the ones that view needs.
  const shown = await page.evaluate(() => [panoramaViewer.getYaw(), panoramaViewer.getPitch(), panoramaViewer.getHfov()]);
  check(Math.abs(shown[0] - view.yaw) < 0.01 && Math.abs(shown[1] - view.pitch) < 0.01 && Math.abs(shown[2] - view.hfov) < 0.01,
    `${view.name} view shown as asked: yaw ${shown[0]}, pitch ${shown[1]}, hfov ${shown[2]}`);
  const base64 = await page.evaluate(({ yaw, pitch, hfov }) => {
    const renderer = window.panoramaViewer.getRenderer();
    const canvas = renderer.getCanvas();
    const gl = canvas.getContext('webgl') || canvas.getContext('experimental-webgl');
    const radians = Math.PI / 180;
    renderer.render(pitch * radians, yaw * radians, hfov * radians, { roll: 0 });
    const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
    gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return btoa(text);
  }, view);
  return Buffer.from(base64, 'base64');
}

function compare(rgba, view, index) {
  const frameFile = path.join(work, `frame-${index}.rgba`);
  fs.writeFileSync(frameFile, rgba);
  const out = execFileSync(tool, ['compare', pano, frameFile, String(frame.width), String(frame.height),
    String(view.yaw), String(view.pitch), String(view.hfov), path.join(outDir, `ours-${index}.bmp`)], { encoding: 'utf8' });
  return JSON.parse(out);
}

const tilePattern = /^\/tiles\/(\d+)\/([frblud])(\d+)_(\d+)\.jpg$/;

// The name of the tile of `level` side `size` that holds the direction at `yaw`, `pitch`
// (degrees): the face the direction points at most, then its pixel (faces as cube_faces.h
// lays them out: f forward, r right, u with its bottom edge forward, d with its top edge
// forward).
function tileAt(yaw, pitch, size, tile) {
  const r = Math.PI / 180;
  const x = Math.cos(pitch * r) * Math.sin(yaw * r), y = Math.sin(pitch * r), z = Math.cos(pitch * r) * Math.cos(yaw * r);
  const ax = Math.abs(x), ay = Math.abs(y), az = Math.abs(z);
  let face, u, v;
  if (ax >= ay && ax >= az) [face, u, v] = x > 0 ? ['r', -z / ax, -y / ax] : ['l', z / ax, -y / ax];
  else if (az >= ay) [face, u, v] = z > 0 ? ['f', x / az, -y / az] : ['b', -x / az, -y / az];
  else [face, u, v] = y > 0 ? ['u', x / ay, z / ay] : ['d', x / ay, -z / ay];
  const pixel = (t) => Math.min(size - 1, Math.floor((t + 1) / 2 * size));
  return `${face}${Math.floor(pixel(v) / tile)}_${Math.floor(pixel(u) / tile)}.jpg`;
}

// Every address any page asked for, to show that nothing comes from elsewhere.
const addresses = [];
async function newPage() {
  const page = await browser.newPage({ viewport: frame, deviceScaleFactor: 1 });
  page.on('request', (request) => addresses.push(request.url()));
  return page;
}

try {
  // Three views through the address.
  for (const [index, view] of views.entries()) {
    const page = await newPage();
    requests = [];
    await page.goto(`${base}index.html#yaw=${view.yaw}&pitch=${view.pitch}&hfov=${view.hfov}`);
    const rgba = await viewerFrame(page, view);
    await page.screenshot({ path: path.join(outDir, `view-${index}.png`) });
    const { psnr, turned } = compare(rgba, view, index);
    check(psnr >= minPsnr, `${view.name} view: PSNR ${psnr.toFixed(2)} dB against the program's viewer (at least ${minPsnr})`);
    check(turned < minPsnr, `${view.name} view: PSNR ${turned.toFixed(2)} dB against it turned by 1 degree (below ${minPsnr})`);

    const tiles = requests.map((r) => r.match(tilePattern)).filter(Boolean);
    const levels = tiles.map((m) => Number(m[1]));
    const top = Math.max(...levels);
    check(top === view.level, `${view.name} view: tiles of levels ${[...new Set(levels)].sort().join(', ')} loaded, up to level ${view.level} expected`);
    if (view.level === deepest) {
      // The deepest tile at the middle of the view, found from the view's direction with the
      // faces as publish lays them out, must be among those loaded. The viewer asks for every
      // tile its coarse test cannot rule out (tiles near the view and some behind it), but
      // never for most of the level.
      const deep = tiles.filter((m) => Number(m[1]) === deepest).map((m) => m[0].slice(`/tiles/${deepest}/`.length));
      const middle = tileAt(view.yaw, view.pitch, cubeSize, 512);
      const all = 6 * Math.ceil(cubeSize / 512) ** 2;
      check(deep.includes(middle) && deep.length < all / 2,
        `${view.name} view: ${deep.length} of the ${all} deepest tiles loaded, ${middle} at the middle among them`);
    }
    await page.close();
  }

  // The first view, the title and the author from the panorama's metadata: heading 250 with
  // the panorama's middle at 10 is yaw 240, that is -120; pitch 15; field of view 80. The
  // title holds markup characters, which must show as text.
  {
    const page = await newPage();
    await page.goto(`${base}index.html`);
    await page.waitForFunction(() => window.panoramaViewer && window.panoramaViewer.isLoaded(), null, { timeout: 60000 });
    const shown = await page.evaluate(() => ({
      yaw: window.panoramaViewer.getYaw(),
      pitch: window.panoramaViewer.getPitch(),
      hfov: window.panoramaViewer.getHfov(),
      title: document.querySelector('.pnlm-title-box').textContent,
      author: document.querySelector('.pnlm-author-box').textContent,
      pageTitle: document.title,
      injected: document.querySelectorAll('.pnlm-title-box *, at').length,
    }));
    const near = (a, b) => Math.abs(a - b) < 0.01;
    check(near(shown.yaw, -120) && near(shown.pitch, 15) && near(shown.hfov, 80),
      `first view from the metadata: yaw ${shown.yaw}, pitch ${shown.pitch}, hfov ${shown.hfov}`);
    const title = 'Yard <at> & "noon"';
    check(shown.title === title && shown.pageTitle === title && shown.injected === 0,
      `title shown as text: ${JSON.stringify(shown.title)}, page ${JSON.stringify(shown.pageTitle)}`);
    check(shown.author === 'by A. Tester', `author: ${JSON.stringify(shown.author)}`);
    await page.close();
  }

  // Opened from the disk: the whole panorama (reduced) instead of the tiles. The first view's
  // PSNR is lower (a 4096-pixel panorama against the 8192-pixel one) but still far above a
  // wrong one.
  {
    const page = await newPage();
    const view = views[0];
    await page.goto(`${pathToFileURL(path.join(site, 'index.html')).href}#yaw=${view.yaw}&pitch=${view.pitch}&hfov=${view.hfov}`);
    const rgba = await viewerFrame(page, view);
    await page.screenshot({ path: path.join(outDir, 'view-disk.png') });
    const { psnr, turned } = compare(rgba, view, 'disk');
    check(psnr >= minPsnr && turned < minPsnr,
      `opened from the disk: PSNR ${psnr.toFixed(2)} dB (turned by 1 degree: ${turned.toFixed(2)} dB)`);
    await page.close();
  }

  // Nothing was asked of any other place: no network access, no CDN.
  const elsewhere = addresses.filter((a) => !a.startsWith(base) && !a.startsWith(pathToFileURL(site).href) && !a.startsWith('data:') && !a.startsWith('blob:'));
  check(addresses.length > 0 && elsewhere.length === 0, `every one of ${addresses.length} requests to the folder itself${elsewhere.length ? ': ' + elsewhere.slice(0, 3).join(' ') : ''}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

console.log(failures === 0 ? 'publish in a browser: all checks passed' : `publish in a browser: ${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);

// Sequential round trips through a script message handler with reply, each carrying a small
// JSON request like a desktop command's. Pages get a coarse clock (1 ms), so the mean is taken
// over the whole run rather than per trip.
const count = Number(new URLSearchParams(location.search).get("count")) || 1000;
const WARM_UP = 50;
const echo = window.webkit.messageHandlers.echo;

async function trip(i) {
  await echo.postMessage(JSON.stringify({ command: "tabs_snapshot", id: i, args: {} }));
}

async function run() {
  for (let i = 0; i < WARM_UP; i += 1) await trip(i);
  const start = performance.now();
  for (let i = 0; i < count; i += 1) await trip(i);
  const total = performance.now() - start;
  window.webkit.messageHandlers.report.postMessage(
    "echo " + JSON.stringify({ count, total_ms: total, mean_us: (total * 1000) / count }));
}

run();

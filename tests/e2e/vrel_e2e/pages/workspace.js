// A stand-in for the web system's workspace page: it tells the double what the desktop bridge
// offers and how a few harmless commands answer, by posting JSON to the report path.
const REPORT_PATH = "/__e2e/report";

async function report(kind, detail) {
  await fetch(REPORT_PATH, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ kind, href: location.href, ...detail }),
  });
}

async function tryCommand(command, args) {
  try {
    return { ok: true, value: await window.__VREL_DESKTOP__.invoke(command, args) };
  } catch (error) {
    return { ok: false, error: typeof error === "string" ? error : String(error) };
  }
}

async function start() {
  const bridge = window.__VREL_DESKTOP__;
  await report("loaded", { bridge: typeof bridge === "object" && bridge !== null });
  if (!bridge) return;
  await report("command", { command: "desktop_version", answer: await tryCommand("desktop_version", {}) });
}

start();

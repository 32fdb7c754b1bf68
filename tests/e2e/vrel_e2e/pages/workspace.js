// A stand-in for the web system's workspace page. It speaks to the desktop only through
// window.__VREL_DESKTOP__ and tells the double what it saw by posting JSON to the report path:
//   loaded   - first, with whether the bridge exists;
//   globals  - the desktop's window globals and how they are defined;
//   ready    - once it connected and sent its first tab list (or at once when told not to connect);
//   command  - every "desktop-workspace-command" payload, as received;
//   confirm  - the answer of workspace_confirm_close when a "quit" asked for it;
//   done     - the outcome of each order the case gave (see ORDER_PATH);
//   frame    - every message a frame of the page posted to it (see the order "frames").
// Like the real web system it keeps tabs of its own, mirrors them with workspace_sync and answers
// "quit" with workspace_exit (after workspace_confirm_close when the settings ask for it).
const REPORT_PATH = "/__e2e/report";
const ORDER_PATH = "/__e2e/order";
const SETTINGS_PATH = "/__e2e/settings";
const GLOBALS = ["__VREL_DESKTOP_WORKSPACE__", "__VREL_QUIVRA_AUDIO_PROTOCOL__", "__VREL_QUIVRA_AUDIO_DOCUMENT__"];

const documentId = crypto.randomUUID();
const state = { lease: null, sequence: 0, tabs: [{ id: "workspace-1", title: "Início", loading: false }], active: "workspace-1", made: 1 };
let settings = { connect: true, confirm: false };

async function report(kind, detail) {
  await fetch(REPORT_PATH, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ kind, href: location.href, document: documentId, ...detail }),
  });
}

async function attempt(command, args) {
  try {
    return { ok: true, value: await window.__VREL_DESKTOP__.invoke(command, args) };
  } catch (error) {
    return { ok: false, error: typeof error === "string" ? error : String(error) };
  }
}

function describeGlobals() {
  const described = {};
  for (const name of GLOBALS) {
    const descriptor = Object.getOwnPropertyDescriptor(window, name);
    described[name] = descriptor === undefined ? null : {
      value: descriptor.value, writable: descriptor.writable, enumerable: descriptor.enumerable,
      configurable: descriptor.configurable,
    };
    try {
      window[name] = "changed";
    } catch {
      // Strict-mode modules throw on a read-only property; the value below tells the outcome.
    }
    described[name + ".after_write"] = window[name];
  }
  return described;
}

async function connect() {
  const answer = await attempt("workspace_connect");
  if (answer.ok) {
    state.lease = answer.value;
    state.sequence = 0;
  }
  return answer;
}

async function sync() {
  const shown = state.tabs.find((tab) => tab.id === state.active);
  document.getElementById("status").textContent = `Quivra de teste — ${shown ? shown.title : "sem aba ativa"}`;
  state.sequence += 1;
  return attempt("workspace_sync", {
    lease: state.lease, sequence: state.sequence, snapshot: { active: state.active, tabs: state.tabs },
  });
}

function newTab(url) {
  state.made += 1;
  const id = `workspace-${state.made}`;
  state.tabs.push({ id, title: url ? `Link ${new URL(url).pathname}` : `Aba ${state.made}`, loading: false });
  state.active = id;
}

function closeTab(id) {
  const index = state.tabs.findIndex((tab) => tab.id === (id ?? state.active));
  if (index < 0)
    return;
  state.tabs.splice(index, 1);
  if (state.tabs.length === 0)
    newTab(null);
  if (!state.tabs.some((tab) => tab.id === state.active))
    state.active = state.tabs[Math.min(index, state.tabs.length - 1)].id;
}

function step(offset) {
  const index = state.tabs.findIndex((tab) => tab.id === state.active);
  state.active = state.tabs[(index + offset + state.tabs.length) % state.tabs.length].id;
}

async function quit() {
  if (settings.confirm) {
    const answer = await attempt("workspace_confirm_close");
    await report("confirm", { answer });
    if (!answer.ok || answer.value !== true)
      return;
  }
  await attempt("workspace_exit");
}

async function onCommand(payload) {
  await report("command", { payload });
  const { action, id, url } = payload;
  if (action === "quit")
    return quit();
  if (action === "new")
    newTab(url);
  else if (action === "close")
    closeTab(id);
  else if (action === "activate" && state.tabs.some((tab) => tab.id === id))
    state.active = id;
  else if (action === "next" || action === "previous")
    step(action === "next" ? 1 : -1);
  else
    return;
  await sync();
}

// A calls page's tone: a 440 Hz sine through the page's own audio output. The engine lets audio
// start only after a person's gesture, so a click on the page starts it.
let toneContext = null;
async function playTone() {
  if (!toneContext) {
    toneContext = new AudioContext();
    const oscillator = toneContext.createOscillator();
    oscillator.frequency.value = 440;
    oscillator.connect(toneContext.destination);
    oscillator.start();
    document.addEventListener("pointerdown", () => toneContext.resume());
  }
  toneContext.resume();
  for (let waited = 0; toneContext.state !== "running" && waited < 15000; waited += 100)
    await new Promise((resolve) => setTimeout(resolve, 100));
  return { ok: true, value: toneContext.state };
}

// Timed acquire and release pairs, each through the whole command channel (for the benchmark).
async function audioRounds(rounds) {
  const acquire = [];
  const release = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    const token = await window.__VREL_DESKTOP__.invoke("desktop_audio_acquire",
      { documentId: window.__VREL_QUIVRA_AUDIO_DOCUMENT__ });
    const middle = performance.now();
    await window.__VREL_DESKTOP__.invoke("desktop_audio_release", { token });
    acquire.push(middle - start);
    release.push(performance.now() - middle);
  }
  return { ok: true, value: { acquire, release } };
}

// Frames the case puts into the page: each is {src} or {srcdoc}, with a sandbox and a style when
// given. What they post to this window is reported as "frame".
function addFrames(frames) {
  for (const described of frames) {
    const frame = document.createElement("iframe");
    for (const name of ["sandbox", "style", "srcdoc", "src"])
      if (described[name] !== undefined)
        frame.setAttribute(name, described[name]);
    document.body.append(frame);
  }
  return { ok: true, value: frames.length };
}

window.addEventListener("message", (event) => {
  report("frame", { message: String(event.data) });
});

// A list of `count` tabs of its own at once, synced in the short array form (a long list stays
// under the channel's 4 MiB); the sync's answer is timed in the page (for the tab list benchmark).
async function manyTabs(count) {
  state.tabs = Array.from({ length: count }, (_, index) => ({ id: `workspace-${index}`, title: `${index}`, loading: false }));
  state.active = state.tabs[0].id;
  state.sequence += 1;
  const snapshot = [state.active, state.tabs.map((tab) => [tab.id, tab.title, tab.loading])];
  const start = performance.now();
  const answer = await attempt("workspace_sync", { lease: state.lease, sequence: state.sequence, snapshot });
  return { ...answer, ms: performance.now() - start };
}

// Orders of the case: the page carries them out and reports the outcome.
async function carryOut(order) {
  switch (order.op) {
    case "connect":
      return connect();
    case "tabs":
      state.tabs = order.tabs;
      state.active = order.active;
      return sync();
    case "invoke":
      return attempt(order.command, order.args);
    case "settings":
      settings = { ...settings, ...order.settings };
      return { ok: true, value: null };
    case "reload":
      // After the order's outcome has reached the double (see followOrders): a reload before
      // that would cancel the report, and the case would never learn the order was taken.
      reloadAfterReport = true;
      return { ok: true, value: null };
    case "go":
      // The page sends its own top frame to the order's address, after the outcome has reached
      // the double (as for "reload").
      goAfterReport = order.url;
      return { ok: true, value: null };
    case "tone":
      return playTone();
    case "many-tabs":
      return manyTabs(order.count);
    case "audio-rounds":
      return audioRounds(order.rounds);
    case "frames":
      return addFrames(order.frames);
    case "acquire":
      // As the calls page does: with the identity the desktop gave this document.
      return attempt("desktop_audio_acquire", { documentId: window.__VREL_QUIVRA_AUDIO_DOCUMENT__ });
    default:
      return { ok: false, error: `unknown order ${order.op}` };
  }
}

let polls = 0;
let reloadAfterReport = false;
let goAfterReport = null;

async function followOrders() {
  for (;;) {
    let response;
    try {
      // Each poll is named: a poll the engine dropped (a navigation stopped by the desktop stops
      // the page's loads too) must not take an order meant for the one that replaced it.
      response = await fetch(`${ORDER_PATH}?${documentId}&${++polls}`);
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 200));
      continue;
    }
    if (response.status !== 200)
      continue;
    const order = await response.json();
    const outcome = await carryOut(order);
    await report("done", { order: order.id, state: { lease: state.lease, sequence: state.sequence }, ...outcome });
    if (reloadAfterReport)
      location.reload();
    if (goAfterReport !== null) {
      location.href = goAfterReport;
      goAfterReport = null;
    }
  }
}

async function start() {
  const bridge = window.__VREL_DESKTOP__;
  await report("loaded", { bridge: typeof bridge === "object" && bridge !== null });
  if (!bridge)
    return;
  await report("globals", { globals: describeGlobals() });
  try {
    settings = { ...settings, ...(await (await fetch(SETTINGS_PATH)).json()) };
  } catch {
    // No settings route: the defaults hold.
  }
  const listening = await bridge.listen("desktop-workspace-command", onCommand).then(() => true, () => false);
  let connected = null;
  let synced = null;
  if (settings.connect) {
    connected = await connect();
    synced = await sync();
  }
  await report("ready", { listening, connected, synced });
  followOrders();
}

start();

import { insertIcons, invoke, listen } from "./style-CI2PtgOx.js";

// The tab bar: the window's title bar. It keeps no tab state of its own: it shows the last tab
// snapshot it received and turns every click or key into one `tabs_action`, strictly one at a
// time (actionChain). Replies and "desktop-tabs" events may arrive in any order; the snapshot's
// revision decides which one is newest.

const FALLBACK_ERROR = "A ação não pôde ser concluída. Tente novamente.";
const NEW_TAB_TITLE = "Nova aba (Ctrl+T)";
const NEW_TAB_WAITING = "Aguardando a Quivra conectar as abas";

const tabList = document.getElementById("tabs");
const newTab = document.querySelector(".new-tab");
const drag = document.getElementById("drag");
const error = document.getElementById("error");
const dismissError = document.getElementById("dismiss-error");
const reducedMotion = window.matchMedia("(prefers-reduced-motion: reduce)");

let shownSnapshot = { revision: undefined, workspace_ready: false, tabs: [], active: "" };
let actionChain = Promise.resolve();
const tabElements = new Map();
let lastIdList = "";

const revisionOf = (snapshot) => (typeof snapshot.revision === "number" ? snapshot.revision : 0);
const tabsOf = (snapshot) => (Array.isArray(snapshot.tabs) ? snapshot.tabs : []);

function showBarError(reason) {
  const text = typeof reason === "string" ? reason : FALLBACK_ERROR;
  error.textContent = text;
  error.title = text;
  error.hidden = false;
}

function hideBarError() {
  error.hidden = true;
}

function queueTabAction(action, id) {
  actionChain = actionChain.then(async () => {
    hideBarError();
    try {
      applySnapshot(await invoke("tabs_action", id === undefined ? { action } : { action, id }));
    } catch (reason) {
      showBarError(reason);
    }
  });
  return actionChain;
}

function applySnapshot(snapshot) {
  if (!snapshot || typeof snapshot !== "object")
    return;
  if (revisionOf(snapshot) < revisionOf(shownSnapshot))
    return;
  const ready = snapshot.workspace_ready === true;
  newTab.disabled = !ready;
  newTab.title = ready ? NEW_TAB_TITLE : NEW_TAB_WAITING;
  shownSnapshot = snapshot;
  renderTabs(snapshot);
}

// One element per tab id, made once and then only updated.
function createTabElement(id) {
  const element = document.createElement("div");
  element.className = "tab";
  const select = document.createElement("button");
  select.type = "button";
  select.setAttribute("role", "tab");
  select.id = id;
  select.setAttribute("aria-controls", "workspace");
  const icon = document.createElement("i");
  icon.setAttribute("data-lucide", "panels-top-left");
  const title = document.createElement("span");
  select.append(icon, title);
  select.addEventListener("click", () => queueTabAction("activate", id));
  const close = document.createElement("button");
  close.type = "button";
  close.className = "close-tab";
  const closeIcon = document.createElement("i");
  closeIcon.setAttribute("data-lucide", "x");
  close.append(closeIcon);
  close.addEventListener("click", () => queueTabAction("close", id));
  element.append(select, close);
  return element;
}

function updateTabElement(element, tab, active) {
  const title = typeof tab.title === "string" ? tab.title : "";
  element.classList.toggle("active", active);
  const select = element.querySelector('[role="tab"]');
  select.setAttribute("aria-selected", active ? "true" : "false");
  select.tabIndex = active ? 0 : -1;
  select.title = title;
  select.querySelector("span").textContent = title;
  const close = element.querySelector(".close-tab");
  close.title = `Fechar ${title} (Ctrl+W)`;
  close.setAttribute("aria-label", `Fechar ${title}`);
}

// A copy of a removed tab, left where it was, fading out above the bar.
function fadeOutCopy(element, rectangle) {
  const copy = element.cloneNode(true);
  copy.classList.remove("active");
  for (const withId of copy.querySelectorAll("[id]"))
    withId.removeAttribute("id");
  copy.inert = true;
  copy.setAttribute("aria-hidden", "true");
  Object.assign(copy.style, {
    position: "fixed", left: `${rectangle.left}px`, top: `${rectangle.top}px`,
    width: `${rectangle.width}px`, height: `${rectangle.height}px`, minWidth: "0",
    zIndex: "50", pointerEvents: "none", margin: "0",
  });
  document.body.append(copy);
  const fade = copy.animate(
    [{ opacity: 1, transform: "none" }, { opacity: 0, transform: "translateY(4px) scaleX(0.88)" }],
    { duration: 130, easing: "ease-out", fill: "forwards" });
  const remove = () => copy.remove();
  fade.addEventListener("finish", remove);
  fade.addEventListener("cancel", remove);
}

const SLIDE = { duration: 180, easing: "cubic-bezier(.16,1,.3,1)" };

function animateMoves(before, existed) {
  for (const [id, element] of tabElements) {
    if (!existed.has(id)) {
      element.animate([
        { opacity: 0, clipPath: "inset(0 100% 0 0)", transform: "translateX(-8px)" },
        { opacity: 1, clipPath: "inset(0 0 0 0)", transform: "none" },
      ], SLIDE);
      continue;
    }
    const old = before.get(id);
    const now = element.getBoundingClientRect();
    if (!old || now.width === 0 || (old.left === now.left && old.width === now.width))
      continue;
    element.animate([
      { transform: `translateX(${old.left - now.left}px) scaleX(${old.width / now.width})` },
      { transform: "none" },
    ], SLIDE);
  }
}

function scrollActiveIntoView() {
  const active = tabElements.get(shownSnapshot.active);
  if (active)
    active.scrollIntoView({ block: "nearest", inline: "nearest" });
}

function renderTabs(snapshot) {
  const tabs = tabsOf(snapshot);
  const ids = tabs.map((tab) => String(tab.id));
  const idList = ids.join(",");
  const changed = idList !== lastIdList;
  const animate = changed && !reducedMotion.matches;
  const before = new Map();
  for (const [id, element] of tabElements)
    before.set(id, element.getBoundingClientRect());
  lastIdList = idList;

  const wanted = new Set(ids);
  const existed = new Set(tabElements.keys());
  for (const [id, element] of [...tabElements]) {
    if (changed)
      for (const running of element.getAnimations())
        running.cancel();
    if (wanted.has(id))
      continue;
    if (animate)
      fadeOutCopy(element, before.get(id));
    element.remove();
    tabElements.delete(id);
  }

  for (const tab of tabs) {
    const id = String(tab.id);
    let element = tabElements.get(id);
    if (!element) {
      element = createTabElement(id);
      tabElements.set(id, element);
      tabList.append(element);
    }
    updateTabElement(element, tab, id === snapshot.active);
  }

  insertIcons(tabList);
  for (const tab of tabs) {
    const icon = tabElements.get(String(tab.id)).querySelector(".icon");
    if (icon)
      icon.classList.toggle("loading", tab.loading === true);
  }
  scrollActiveIntoView();
  if (animate)
    animateMoves(before, existed);
}

// Keys anywhere in the bar, in the order of precedence: a later match replaces an earlier one.
function documentKeyAction(event) {
  const key = event.key;
  const lower = typeof key === "string" ? key.toLowerCase() : "";
  const ctrl = event.ctrlKey && !event.altKey;
  let chosen = null;
  if (ctrl && lower === "t")
    chosen = ["new"];
  if (ctrl && lower === "w")
    return ["close", shownSnapshot.active];
  if (ctrl && key === "Tab")
    chosen = [event.shiftKey ? "previous" : "next"];
  if (ctrl && lower === "r")
    chosen = ["reload"];
  if (event.altKey && key === "ArrowLeft")
    chosen = ["back"];
  if (event.altKey && key === "ArrowRight")
    chosen = ["forward"];
  if (key === "F11")
    chosen = ["fullscreen"];
  return chosen;
}

document.addEventListener("keydown", (event) => {
  const chosen = documentKeyAction(event);
  if (!chosen)
    return;
  event.preventDefault();
  queueTabAction(...chosen);
});

const LIST_KEYS = new Set(["ArrowLeft", "ArrowRight", "Home", "End"]);

tabList.addEventListener("keydown", (event) => {
  if (!LIST_KEYS.has(event.key))
    return;
  event.preventDefault();
  const ids = tabsOf(shownSnapshot).map((tab) => String(tab.id));
  const n = ids.length;
  if (n === 0)
    return;
  const i = ids.indexOf(shownSnapshot.active);
  const target = { Home: 0, End: n - 1, ArrowRight: (i + 1) % n, ArrowLeft: (i + n - 1) % n }[event.key];
  const id = ids[target];
  if (id === undefined)
    return;
  queueTabAction("activate", id).then(() => document.getElementById(id)?.focus());
});

document.addEventListener("click", (event) => {
  const target = event.target instanceof Element ? event.target.closest("[data-action]") : null;
  if (target && !target.disabled)
    queueTabAction(target.dataset.action);
});

drag.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || event.detail > 1)
    return;
  invoke("plugin:window|start_dragging").catch(showBarError);
});
drag.addEventListener("dblclick", () => queueTabAction("maximize"));
dismissError.addEventListener("click", hideBarError);
new ResizeObserver(scrollActiveIntoView).observe(tabList);

async function startTabBar() {
  try {
    await listen("desktop-workspace-error", showBarError);
    await listen("desktop-tabs", applySnapshot);
    const snapshot = await invoke("tabs_snapshot");
    applySnapshot(snapshot);
    if (tabsOf(snapshot).length === 0)
      queueTabAction("start");
  } catch (reason) {
    showBarError(reason);
  }
}

insertIcons();
startTabBar();

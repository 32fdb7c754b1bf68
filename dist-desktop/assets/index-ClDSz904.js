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
// The tab elements by id, each with its parts: { element, select, title, close, icon, shown }.
const tabElements = new Map();
let lastIdList = "";
// The slide and entry animations running on tab elements.
const tabAnimations = new Set();

// Tabs that appear or go away in one snapshot are animated only when they are few: a list that
// changes wholesale (hundreds of tabs opened or closed at once) is drawn at once, so that a
// rendering takes time linear in the number of tabs and never one animation per tab.
const ANIMATED_CHANGES_MAX = 8;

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

// The element every tab starts from, icons drawn: a tab is a copy of it, made once per id and
// afterwards only updated. Clicks reach the tabs through one listener on the list (below).
const TAB_TEMPLATE = (() => {
  const element = document.createElement("div");
  element.className = "tab";
  const select = document.createElement("button");
  select.type = "button";
  select.setAttribute("role", "tab");
  select.setAttribute("aria-controls", "workspace");
  const icon = document.createElement("i");
  icon.setAttribute("data-lucide", "panels-top-left");
  select.append(icon, document.createElement("span"));
  const close = document.createElement("button");
  close.type = "button";
  close.className = "close-tab";
  const closeIcon = document.createElement("i");
  closeIcon.setAttribute("data-lucide", "x");
  close.append(closeIcon);
  element.append(select, close);
  insertIcons(element);
  return element;
})();

function createTab(id) {
  const element = TAB_TEMPLATE.cloneNode(true);
  const [select, close] = element.children;
  select.id = id;
  return { element, select, title: select.lastElementChild, close, icon: select.firstElementChild, shown: {} };
}

// Writes only what changed since the tab's last rendering.
function updateTab(tab, record, active) {
  const title = typeof record.title === "string" ? record.title : "";
  const loading = record.loading === true;
  const shown = tab.shown;
  if (shown.active !== active) {
    tab.element.classList.toggle("active", active);
    tab.select.setAttribute("aria-selected", active ? "true" : "false");
    tab.select.tabIndex = active ? 0 : -1;
  }
  if (shown.title !== title) {
    tab.select.title = title;
    tab.title.textContent = title;
    tab.close.title = `Fechar ${title} (Ctrl+W)`;
    tab.close.setAttribute("aria-label", `Fechar ${title}`);
  }
  if (shown.loading !== loading)
    tab.icon.classList.toggle("loading", loading);
  tab.shown = { active, title, loading };
}

function track(animation) {
  tabAnimations.add(animation);
  const forget = () => tabAnimations.delete(animation);
  animation.addEventListener("finish", forget);
  animation.addEventListener("cancel", forget);
  return animation;
}

function cancelTabAnimations() {
  for (const animation of [...tabAnimations])
    animation.cancel();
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

// The rectangles of the given tabs, read in one pass (one layout, no writes in between).
function measure(ids) {
  const rectangles = new Map();
  for (const id of ids)
    rectangles.set(id, tabElements.get(id).element.getBoundingClientRect());
  return rectangles;
}

// Whether a rectangle lies at least partly within the visible part of the tab list.
function inView(rectangle, list) {
  return rectangle.width > 0 && rectangle.right > list.left && rectangle.left < list.right;
}

// Every measurement first, then every animation: reading a position after an animation started
// would lay the bar out again for each tab. Only tabs in view are animated.
function animateMoves(before, listBefore, added) {
  const now = measure(tabElements.keys());
  const list = tabList.getBoundingClientRect();
  for (const id of added) {
    if (inView(now.get(id), list))
      track(tabElements.get(id).element.animate([
        { opacity: 0, clipPath: "inset(0 100% 0 0)", transform: "translateX(-8px)" },
        { opacity: 1, clipPath: "inset(0 0 0 0)", transform: "none" },
      ], SLIDE));
  }
  for (const [id, old] of before) {
    const rectangle = now.get(id);
    if (!rectangle || rectangle.width === 0 || (old.left === rectangle.left && old.width === rectangle.width))
      continue;
    if (!inView(old, listBefore) && !inView(rectangle, list))
      continue;
    track(tabElements.get(id).element.animate([
      { transform: `translateX(${old.left - rectangle.left}px) scaleX(${old.width / rectangle.width})` },
      { transform: "none" },
    ], SLIDE));
  }
}

function scrollActiveIntoView() {
  const active = tabElements.get(shownSnapshot.active);
  if (active)
    active.element.scrollIntoView({ block: "nearest", inline: "nearest" });
}

// Takes the tabs `removed` out of the list, `each` called first for every one of them. When most
// of the list goes, the tabs that stay are put back into an emptied list in one step: one removal
// after another from a long list costs the engine more than emptying it at once.
function removeTabs(removed, each) {
  for (const id of removed)
    each(id, tabElements.get(id).element);
  const kept = tabElements.size - removed.length;
  if (removed.length > kept) {
    const staying = document.createDocumentFragment();
    for (const id of removed)
      tabElements.delete(id);
    for (const tab of tabElements.values())
      staying.append(tab.element);
    tabList.replaceChildren(staying);
    return;
  }
  for (const id of removed) {
    tabElements.get(id).element.remove();
    tabElements.delete(id);
  }
}

function renderTabs(snapshot) {
  const records = tabsOf(snapshot);
  const ids = records.map((record) => String(record.id));
  const idList = ids.join(",");
  const changed = idList !== lastIdList;
  lastIdList = idList;
  const wanted = new Set(ids);
  const removed = [...tabElements.keys()].filter((id) => !wanted.has(id));
  const added = [...wanted].filter((id) => !tabElements.has(id));
  const animate = changed && !reducedMotion.matches && removed.length + added.length <= ANIMATED_CHANGES_MAX;
  if (changed)
    cancelTabAnimations();
  const before = animate ? measure(tabElements.keys()) : null;
  const listBefore = animate ? tabList.getBoundingClientRect() : null;

  removeTabs(removed, (id, element) => {
    if (animate && inView(before.get(id), listBefore))
      fadeOutCopy(element, before.get(id));
    before?.delete(id);
  });

  // New tabs go to the end of the list in one insertion; tabs that stay keep their place.
  const appended = document.createDocumentFragment();
  for (const id of added) {
    const tab = createTab(id);
    tabElements.set(id, tab);
    appended.append(tab.element);
  }
  tabList.append(appended);
  for (const record of records) {
    const id = String(record.id);
    updateTab(tabElements.get(id), record, id === snapshot.active);
  }

  scrollActiveIntoView();
  if (animate)
    animateMoves(before, listBefore, added);
}

// Keys anywhere in the bar: the tab shortcuts, from the table shared with the tab's pages
// (shortcuts.js, loaded before this module). Ctrl+W closes the shown tab by its id.
function documentKeyAction(event) {
  const action = tabShortcutAction(event);
  if (action === null)
    return null;
  return action === "close" ? ["close", shownSnapshot.active] : [action];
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

// The tab that owns a tab element, by the id its tab button carries.
tabList.addEventListener("click", (event) => {
  const target = event.target instanceof Element ? event.target : null;
  const tab = target?.closest(".tab");
  if (!tab || !tabList.contains(tab))
    return;
  const id = tab.firstElementChild.id;
  if (target.closest(".close-tab"))
    queueTabAction("close", id);
  else if (target.closest('[role="tab"]'))
    queueTabAction("activate", id);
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

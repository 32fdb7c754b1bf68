import { insertIcons, invoke, listen } from "./style-CI2PtgOx.js";

// The tab bar: the window's title bar. It keeps no tab state of its own: it shows the last tab
// snapshot it received and turns every click or key into one `tabs_action`, strictly one at a
// time (actionChain). Replies and "desktop-tabs" events may arrive in any order; the snapshot's
// revision decides which one is newest.
//
// A list may hold many thousand tabs, far more than the bar can show: the list is kept as data
// and only the tabs in view are drawn, with MARGIN more beyond each end of the view. Empty spacers
// as wide as the tabs they stand for keep every drawn tab at the place the whole list gives it,
// so the list scrolls over its whole width and scrolling draws the tabs it brings into view. The
// active tab, the focused one and the target of a list key are drawn wherever they lie. A sync or
// a scroll therefore costs the bar what it shows, not what the list holds.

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
// The shown list: its records and their ids, in order, and the active tab's position (-1: none).
let shownRecords = [];
let shownIds = [];
let activePosition = -1;
// The drawn tab elements by id, each with its parts: { element, select, title, close, icon, shown };
// the positions asked to be drawn, ascending; and the spacers between the drawn tabs, in order.
const tabElements = new Map();
let drawnPositions = [];
const spacers = [];
// The position of the tab a list key moved to, drawn while the focus goes to it.
let focusTarget = null;
// The slide and entry animations running on tab elements.
const tabAnimations = new Set();

// Tabs drawn beyond each end of the view, so that a scroll shows drawn tabs before the list has
// caught up with it.
const MARGIN = 4;

// Tabs that appear or go away in one snapshot are animated only when they are few: a list that
// changes wholesale (hundreds of tabs opened or closed at once) is drawn at once. Only the part of
// the list between its unchanged start and end is compared, and not when it spans more tabs than
// CHANGED_SPAN_MAX: a tab opened or closed in a long list costs one walk over it, no set of its ids.
const ANIMATED_CHANGES_MAX = 8;
const CHANGED_SPAN_MAX = 1000;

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

// Writes only what changed since the tab's last rendering. Its position in the list and the
// list's size go to assistive technology, which sees only the tabs drawn.
function updateTab(tab, record, active, position, size) {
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
  if (shown.position !== position)
    tab.select.setAttribute("aria-posinset", String(position + 1));
  if (shown.size !== size)
    tab.select.setAttribute("aria-setsize", String(size));
  tab.shown = { active, title, loading, position, size };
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

// A tab's place in a list too long for the bar: every tab is at its narrowest then (the list
// overflows only when they all are), followed by the list's gap. Both from the style sheet.
function listGeometry() {
  const style = getComputedStyle(document.documentElement);
  const gap = parseFloat(style.getPropertyValue("--tab-gap"));
  return { slot: parseFloat(style.getPropertyValue("--tab-min-width")) + gap, gap };
}

// The positions of the tabs that are drawn wherever they lie: the active one, the one a key moved
// to and the one that holds the focus (taking it out would drop the focus to the page). A focused
// tab's position is looked up in the list only when the list changed since it was drawn.
function pinnedPositions() {
  const positions = [activePosition];
  if (focusTarget !== null)
    positions.push(focusTarget);
  const focused = document.activeElement instanceof Element ? document.activeElement.closest(".tab") : null;
  const tab = focused && tabList.contains(focused) ? tabElements.get(focused.firstElementChild.id) : undefined;
  if (tab)
    positions.push(shownIds[tab.shown.position] === tab.select.id ? tab.shown.position : shownIds.indexOf(tab.select.id));
  return positions.filter((at) => at >= 0 && at < shownIds.length);
}

// The positions to draw, ascending: those in view at the list's scroll position and MARGIN beyond
// each end, and the pinned tabs'. The view is never wider than the window, and a list that just
// got shorter may still be scrolled past its new end.
function positionsToDraw({ slot }) {
  const count = shownIds.length;
  const span = Math.ceil(window.innerWidth / slot) + 1;
  const first = Math.max(0, Math.min(Math.floor(tabList.scrollLeft / slot), count - span));
  const wanted = new Set(pinnedPositions());
  for (let at = Math.max(0, first - MARGIN); at < Math.min(count, first + span + MARGIN); at += 1)
    wanted.add(at);
  return [...wanted].sort((a, b) => a - b);
}

// The spacer number `index`, standing for `count` tabs not drawn. With the list's gap on each
// side of it, the tab after it lies where it would lie with those tabs drawn.
function spacer(index, count, { slot, gap }) {
  if (!spacers[index]) {
    spacers[index] = document.createElement("div");
    spacers[index].className = "tab-spacer";
    spacers[index].setAttribute("aria-hidden", "true");
  }
  const width = `${count * slot - gap}px`;
  if (spacers[index].style.width !== width)
    spacers[index].style.width = width;
  return spacers[index];
}

// Makes the list's children exactly `nodes`, in that order, moving as few as it can: the nodes
// that stay keep their place.
function placeNodes(nodes) {
  const wanted = new Set(nodes);
  for (const child of [...tabList.children]) {
    if (!wanted.has(child))
      child.remove();
  }
  let cursor = tabList.firstElementChild;
  for (const node of nodes) {
    if (node === cursor)
      cursor = cursor.nextElementSibling;
    else
      tabList.insertBefore(node, cursor);
  }
}

// Draws the tabs at `positions` (ascending) in list order, a spacer for every run of tabs between
// them, and writes each drawn tab's state; an id met twice is drawn at its first position. The
// elements of tabs no longer drawn are dropped, each handed to `dropping` first.
function draw(positions, geometry, dropping) {
  const kept = new Set();
  const drawn = positions.filter((at) => !kept.has(shownIds[at]) && kept.add(shownIds[at]));
  for (const [id, tab] of tabElements) {
    if (kept.has(id))
      continue;
    dropping?.(id, tab.element);
    tabElements.delete(id);
  }
  const nodes = [];
  let spacersUsed = 0;
  let next = 0;
  for (const at of drawn) {
    if (at > next)
      nodes.push(spacer(spacersUsed++, at - next, geometry));
    nodes.push(tabFor(shownIds[at]).element);
    next = at + 1;
  }
  if (next < shownIds.length)
    nodes.push(spacer(spacersUsed++, shownIds.length - next, geometry));
  placeNodes(nodes);
  for (const at of drawn)
    updateTab(tabElements.get(shownIds[at]), shownRecords[at], at === activePosition, at, shownIds.length);
  drawnPositions = positions;
}

// The drawn tab `id`, made now when it has no element yet.
function tabFor(id) {
  let tab = tabElements.get(id);
  if (!tab) {
    tab = createTab(id);
    tabElements.set(id, tab);
  }
  return tab;
}

// Draws what the list's scroll position shows now, when that differs from what is drawn.
function drawView() {
  const geometry = listGeometry();
  const positions = positionsToDraw(geometry);
  if (positions.length !== drawnPositions.length || positions.some((at, index) => at !== drawnPositions[index]))
    draw(positions, geometry);
}

function scrollActiveIntoView() {
  const active = tabElements.get(shownSnapshot.active);
  if (active)
    active.element.scrollIntoView({ block: "nearest", inline: "nearest" });
  drawView();
}

// After the list's size changed: the tab that has the keyboard's focus stays in view, or else the
// active one. The engine reports a resize at its next rendering update, which may come after a
// list key has moved the focus far from the active tab.
function keepTabInView() {
  const focused = document.activeElement instanceof Element ? document.activeElement.closest(".tab") : null;
  if (!focused || !tabList.contains(focused))
    return scrollActiveIntoView();
  focused.scrollIntoView({ block: "nearest", inline: "nearest" });
  drawView();
}

// Draws the tab `id` of the shown list wherever it lies and focuses it; the focus scrolls it into
// view, and the view around it is drawn.
function focusTab(id) {
  const at = shownIds.indexOf(id);
  if (at < 0)
    return;
  focusTarget = at;
  drawView();
  tabElements.get(id).select.focus();
  focusTarget = null;
  drawView();
}

// How the list of ids changed: null when it did not; otherwise whether few tabs came and went
// (`few`), and when they did, which (`added`, `removed`: sets of ids).
function listChange(before, after) {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start])
    start += 1;
  if (start === before.length && start === after.length)
    return null;
  let end = 0;
  while (end < shorter - start && before[before.length - 1 - end] === after[after.length - 1 - end])
    end += 1;
  const gone = before.slice(start, before.length - end);
  const come = after.slice(start, after.length - end);
  if (Math.abs(gone.length - come.length) > ANIMATED_CHANGES_MAX || gone.length + come.length > CHANGED_SPAN_MAX)
    return { few: false };
  const goneIds = new Set(gone);
  const comeIds = new Set(come);
  const added = new Set(come.filter((id) => !goneIds.has(id)));
  const removed = new Set(gone.filter((id) => !comeIds.has(id)));
  return { few: added.size + removed.size <= ANIMATED_CHANGES_MAX, added, removed };
}

function renderTabs(snapshot) {
  const records = tabsOf(snapshot);
  const ids = records.map((record) => String(record.id));
  const change = listChange(shownIds, ids);
  shownRecords = records;
  shownIds = ids;
  activePosition = ids.indexOf(snapshot.active);

  const animate = change !== null && change.few && !reducedMotion.matches;
  if (change !== null)
    cancelTabAnimations();
  const before = animate ? measure(tabElements.keys()) : null;
  const listBefore = animate ? tabList.getBoundingClientRect() : null;

  // A drawn tab that left the list fades out where it was; one that is only out of view now goes.
  const geometry = listGeometry();
  draw(positionsToDraw(geometry), geometry, (id, element) => {
    if (animate && change.removed.has(id) && inView(before.get(id), listBefore))
      fadeOutCopy(element, before.get(id));
    before?.delete(id);
  });
  scrollActiveIntoView();
  if (animate)
    animateMoves(before, listBefore, [...tabElements.keys()].filter((id) => change.added.has(id)));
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
  // Over the whole shown list, not only the tabs drawn.
  const n = shownIds.length;
  if (n === 0)
    return;
  const i = activePosition;
  const target = { Home: 0, End: n - 1, ArrowRight: (i + 1) % n, ArrowLeft: (i + n - 1) % n }[event.key];
  const id = shownIds[target];
  if (id === undefined)
    return;
  queueTabAction("activate", id).then(() => focusTab(id));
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
tabList.addEventListener("scroll", drawView, { passive: true });
new ResizeObserver(keepTabInView).observe(tabList);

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

import { markStyled } from "./style-CI2PtgOx.js";

// A small tab bar: it shows the desktop's last tab snapshot, sends every click as one
// `tabs_action` at a time, and moves the window from the empty part of the bar. The full page
// (icons, keys, animations) replaces it.

const desktop = window.__VREL_DESKTOP__;
const FALLBACK_ERROR = "A ação não pôde ser concluída. Tente novamente.";

const tabList = document.getElementById("tabs");
const newTab = document.querySelector(".new-tab");
const drag = document.getElementById("drag");
const error = document.getElementById("error");
const dismissError = document.getElementById("dismiss-error");

let shown = { revision: undefined, tabs: [], active: "" };
let actionChain = Promise.resolve();

// The bar's look, kept with the script so that the page stays one script and one style sheet.
const sheet = new CSSStyleSheet();
sheet.replaceSync(`
  body.shell { margin: 0; font: 13px/1.4 "Segoe UI", sans-serif; color: #193447; overflow: hidden; }
  .chrome, .titlebar { height: 44px; }
  .titlebar { display: flex; align-items: stretch; gap: 4px; padding-left: 8px; background: #e8edf2; user-select: none; }
  #tabs { display: flex; gap: 3px; align-items: flex-end; overflow-x: auto; min-width: 0; }
  .tab { display: flex; align-items: center; width: 210px; min-width: 128px; flex-shrink: 1; height: 36px;
         border-radius: 7px 7px 0 0; background: #dde5ec; }
  .tab.active { background: #ffffff; box-shadow: inset 0 2px 0 #0b4f7c; }
  .tab button { border: 0; background: none; font: inherit; color: inherit; }
  .tab [role="tab"] { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap;
                      text-align: left; padding: 0 8px 0 12px; height: 100%; }
  .close-tab { width: 26px; height: 26px; }
  .icon-button { border: 0; background: none; width: 44px; font-size: 16px; color: inherit; }
  .icon-button:disabled { opacity: .4; }
  .icon-button:hover:not(:disabled) { background: #d5dde5; }
  .quit:hover { background: #c42b1c; color: #ffffff; }
  #drag { flex: 1; min-width: 24px; }
  .window-controls { display: flex; }
  .error-container { position: fixed; top: 44px; left: 0; right: 0; display: flex; gap: 8px; background: #fff4ce; }
  #error { margin: 0; padding: 4px 12px; flex: 1; }
  #error[hidden], #dismiss-error[hidden] { display: none; }
`);
document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];

function showBarError(reason) {
  const text = typeof reason === "string" ? reason : FALLBACK_ERROR;
  error.textContent = text;
  error.title = text;
  error.hidden = false;
  dismissError.hidden = false;
}

function hideBarError() {
  error.hidden = true;
  dismissError.hidden = true;
}

function renderTabs(snapshot) {
  const tabs = Array.isArray(snapshot.tabs) ? snapshot.tabs : [];
  tabList.replaceChildren(...tabs.map((tab) => {
    const active = tab.id === snapshot.active;
    const element = document.createElement("div");
    element.className = active ? "tab active" : "tab";
    const select = document.createElement("button");
    select.type = "button";
    select.setAttribute("role", "tab");
    select.id = tab.id;
    select.setAttribute("aria-controls", "workspace");
    select.setAttribute("aria-selected", active ? "true" : "false");
    select.tabIndex = active ? 0 : -1;
    select.title = tab.title;
    select.textContent = tab.title;
    select.addEventListener("click", () => queueTabAction("activate", tab.id));
    const close = document.createElement("button");
    close.type = "button";
    close.className = "close-tab";
    close.title = `Fechar ${tab.title} (Ctrl+W)`;
    close.setAttribute("aria-label", `Fechar ${tab.title}`);
    close.textContent = "×";
    close.addEventListener("click", () => queueTabAction("close", tab.id));
    element.append(select, close);
    return element;
  }));
}

function applySnapshot(snapshot) {
  if (!snapshot || typeof snapshot !== "object")
    return;
  if ((snapshot.revision ?? 0) < (shown.revision ?? 0))
    return;
  newTab.disabled = snapshot.workspace_ready !== true;
  newTab.title = snapshot.workspace_ready === true ? "Nova aba (Ctrl+T)" : "Aguardando a Quivra conectar as abas";
  shown = snapshot;
  renderTabs(snapshot);
}

function queueTabAction(action, id) {
  actionChain = actionChain.then(async () => {
    hideBarError();
    try {
      const args = id === undefined ? { action } : { action, id };
      applySnapshot(await desktop.invoke("tabs_action", args));
    } catch (reason) {
      showBarError(reason);
    }
  });
  return actionChain;
}

document.addEventListener("click", (event) => {
  const target = event.target.closest("[data-action]");
  if (target)
    queueTabAction(target.dataset.action);
});

drag.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || event.detail > 1)
    return;
  desktop.invoke("plugin:window|start_dragging").catch(showBarError);
});
drag.addEventListener("dblclick", () => queueTabAction("maximize"));
dismissError.addEventListener("click", hideBarError);

async function startTabBar() {
  try {
    await desktop.listen("desktop-workspace-error", showBarError);
    await desktop.listen("desktop-tabs", applySnapshot);
    const snapshot = await desktop.invoke("tabs_snapshot");
    applySnapshot(snapshot);
    if (!Array.isArray(snapshot.tabs) || snapshot.tabs.length === 0)
      queueTabAction("start");
  } catch (reason) {
    showBarError(reason);
  }
}

markStyled(document.body);
startTabBar();

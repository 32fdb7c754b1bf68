// Shared by both pages: the way to the desktop and the bar's icons.
//
// The desktop is reached only through window.__VREL_DESKTOP__, which the program puts into its own
// pages before any of their scripts run: invoke(command, args) answers a promise of the result,
// rejected with the desktop's error text; listen(event, handler) answers a promise of a function
// that stops listening.

const NO_DESKTOP = "A ação não pôde ser concluída. Tente novamente.";

function desktop() {
  const bridge = window.__VREL_DESKTOP__;
  return bridge && typeof bridge.invoke === "function" ? bridge : null;
}

export function invoke(command, args) {
  const bridge = desktop();
  return bridge ? bridge.invoke(command, args) : Promise.reject(NO_DESKTOP);
}

export function listen(event, handler) {
  const bridge = desktop();
  return bridge ? bridge.listen(event, handler) : Promise.reject(NO_DESKTOP);
}

const SVG = "http://www.w3.org/2000/svg";

// Outline icons on a 24 x 24 grid, drawn for these pages: each is a list of shapes, a shape being
// its SVG element name and attributes.
export const BAR_ICONS = {
  "plus": [["path", { d: "M12 5v14" }], ["path", { d: "M5 12h14" }]],
  "ellipsis": [
    ["circle", { cx: "5", cy: "12", r: "1" }],
    ["circle", { cx: "12", cy: "12", r: "1" }],
    ["circle", { cx: "19", cy: "12", r: "1" }],
  ],
  "minus": [["path", { d: "M5 12h14" }]],
  "square": [["rect", { x: "3", y: "3", width: "18", height: "18", rx: "2" }]],
  "x": [["path", { d: "M18 6 6 18" }], ["path", { d: "m6 6 12 12" }]],
  "panels-top-left": [
    ["rect", { x: "3", y: "3", width: "18", height: "18", rx: "2" }],
    ["path", { d: "M3 9h18" }],
    ["path", { d: "M9 21V9" }],
  ],
};

function drawIcon(name, classes) {
  const svg = document.createElementNS(SVG, "svg");
  const attributes = {
    width: "24", height: "24", viewBox: "0 0 24 24", fill: "none", stroke: "currentColor",
    "stroke-width": "2", "stroke-linecap": "round", "stroke-linejoin": "round", "aria-hidden": "true",
  };
  for (const [key, value] of Object.entries(attributes))
    svg.setAttribute(key, value);
  svg.setAttribute("class", ["icon", `icon-${name}`, ...classes].join(" "));
  for (const [tag, shape] of BAR_ICONS[name]) {
    const element = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(shape))
      element.setAttribute(key, value);
    svg.append(element);
  }
  return svg;
}

// Replaces every placeholder carrying "data-lucide" below root with its inline icon; the
// placeholder's classes stay on the icon. Unknown names are left as they are.
export function insertIcons(root = document) {
  for (const placeholder of root.querySelectorAll("[data-lucide]")) {
    const name = placeholder.getAttribute("data-lucide");
    if (!Object.hasOwn(BAR_ICONS, name))
      continue;
    placeholder.replaceWith(drawIcon(name, [...placeholder.classList]));
  }
}

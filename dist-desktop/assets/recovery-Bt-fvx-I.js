import { invoke } from "./style-CI2PtgOx.js";

// The first page of the tab, and the page the load watchdog shows when the web system did not
// answer in time ("?recovery=1"). Its button sends the tab back to the web system.

const CONNECTING = ["Conectando à Vrel Quivra…", "Sua conta e suas permissões serão reconhecidas na Quivra."];
const NO_ANSWER = ["Não foi possível conectar", "A Quivra não respondeu. Confira a conexão e tente novamente."];
const OPEN_FAILED = ["Não foi possível abrir a Quivra", "Confira sua conexão e tente novamente."];

const heading = document.getElementById("status");
const detail = document.getElementById("detail");
const retry = document.getElementById("retry");

function show([title, text]) {
  heading.textContent = title;
  detail.textContent = text;
}

// Once the tab's next page is under way the engine shows no new frame of this one until that page
// commits: texts set just before would never be seen. They are drawn first: the second frame
// starts once the first, which drew them, is done. A page that draws no frame (not shown) goes on
// after FRAME_WAIT_MS.
const FRAME_WAIT_MS = 1000;

function drawn() {
  return new Promise((resolve) => {
    const waited = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(waited);
        resolve();
      }),
    );
  });
}

async function retryOpen() {
  retry.disabled = true;
  show(CONNECTING);
  await drawn();
  try {
    await invoke("open_quivra");
  } catch {
    show(OPEN_FAILED);
    retry.disabled = false;
  }
}

if (new URLSearchParams(location.search).has("recovery"))
  show(NO_ANSWER);
retry.addEventListener("click", retryOpen);

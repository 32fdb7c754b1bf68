import { markStyled } from "./style-CI2PtgOx.js";

// The recovery page; the full page replaces this placeholder.
const main = document.getElementById("recovery");
markStyled(main);
main.textContent = "Vrel Quivra";

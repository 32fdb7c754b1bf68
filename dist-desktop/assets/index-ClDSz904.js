import { markStyled } from "./style-CI2PtgOx.js";

// The tab bar; the full page replaces this placeholder.
const app = document.getElementById("app");
markStyled(app);
app.textContent = "Vrel Quivra";

// Function body: how many tabs the tab bar page shows, and their titles.
return JSON.stringify([...document.querySelectorAll('.tab [role="tab"]')].map((tab) => tab.textContent));

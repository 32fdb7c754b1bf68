// Function body: resolves once two rendering updates have run, so that what the engine delivers
// at a rendering update (a resize observer's notice, say) has been delivered.
await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
return "drawn";

// An initialization script for a child view: marks every top-frame document it runs in.
window.__initializedBy = typeof window.__VREL_DESKTOP__;

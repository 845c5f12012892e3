// The library opens a finished analysis with the Tessary screen's own opener.
export { openTessary } from '../tessary/open-tessary.js';

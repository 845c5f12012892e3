// Page pieces that other screens use, exposed for the Chromium tests on a page of their own.
import { makeCardsCollapsible } from '../../../src/common/collapsible-cards.js';
import { loadLocalImages } from '../../../src/tessary/local-images.js';
import { openReferenceImageViewer } from '../../../src/tessary/reference-image-viewer.js';

window.kvPieces = { makeCardsCollapsible, loadLocalImages, openReferenceImageViewer };

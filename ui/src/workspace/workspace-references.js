// The workspace options that prepare a scene's pictures: scene reference images, authentic
// product images and avatar identities, bound to one mounted page's context.

import { avatarAction, avatarHelp, avatarMode } from './workspace-references-avatars.js';
import { generateReferences, startBackgroundImages } from './workspace-references-generate.js';
import {
  productReference, resumeProductReferences, reviewProductImage, uploadProductReference,
} from './workspace-references-products.js';

/** ctx: see `generateReferences` and `avatarAction`. */
export function referenceHooks(ctx) {
  return {
    generateReferences: (numbers, replace, options) => generateReferences(ctx, numbers, replace, options),
    startBackgroundImages: () => startBackgroundImages(ctx),
    reviewProductImage: (n) => reviewProductImage(ctx, n ?? null),
    resumeProductReferences: () => resumeProductReferences(ctx),
    productReference: (n) => productReference(ctx, n),
    uploadProductReference: (n) => uploadProductReference(ctx, n),
    avatarMode: (character, mode) => avatarMode(ctx, character, mode),
    avatarAction: (action, character, option) => avatarAction(ctx, action, character, option),
    avatarHelp: () => avatarHelp(ctx),
  };
}

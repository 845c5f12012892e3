// Blueprints travel both ways at sign-in: every local Blueprint is uploaded (the service
// keeps its copy by uuid) and Blueprints made on other computers are saved here.

import { listBlueprints, listCloudBlueprints, saveBlueprint, syncCloudBlueprint } from './api/blueprints.js';

async function localBlueprints() {
  try {
    return await listBlueprints();
  } catch {
    return [];
  }
}

function blueprintIdOf(record) {
  const id = record.blueprint_id || record.blueprint_uuid;
  return id ? String(id) : '';
}

function uploadArguments(record, id) {
  return {
    blueprintUuid: id,
    name: record.name || record.title || 'Blueprint',
    blueprint: record,
    tessaryUuid: record.tessary_uuid ?? null,
    productServiceId: record.product_service_id || null,
  };
}

function recordFromCloud(item) {
  const body = item.blueprint && typeof item.blueprint === 'object' && !Array.isArray(item.blueprint) ? item.blueprint : {};
  return {
    ...body,
    blueprint_id: item.blueprint_uuid,
    blueprint_uuid: item.blueprint_uuid,
    name: item.name || body.name || 'Blueprint',
  };
}

export async function syncCloudBlueprints() {
  try {
    const local = await localBlueprints();
    const localIds = new Set();
    for (const record of local) {
      if (!record || typeof record !== 'object') continue;
      const id = blueprintIdOf(record);
      if (!id) continue;
      localIds.add(id);
      try {
        await syncCloudBlueprint(uploadArguments(record, id));
      } catch (error) {
        console.error('Blueprint cloud upload failed', id, error);
      }
    }
    let items = [];
    try {
      items = await listCloudBlueprints();
    } catch {
      items = [];
    }
    for (const item of items) {
      if (!item || !item.blueprint_uuid || localIds.has(String(item.blueprint_uuid))) continue;
      try {
        await saveBlueprint(recordFromCloud(item));
      } catch (error) {
        console.error('Blueprint cloud import failed', item.blueprint_uuid, error);
      }
    }
  } catch (error) {
    console.error('Blueprint cloud sync skipped', error);
  }
}

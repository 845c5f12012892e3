// Whether a guide was made through the create-guide flow, judged by either of the two
// places that record it.

export function isCreateGuideFlow(guide) {
  const flow = guide && guide.references && guide.references.create_guide_flow;
  return Boolean(guide) && (guide.creation_entry_point === 'create_production_guide' || Boolean(flow && flow.entry_point === 'create_production_guide'));
}

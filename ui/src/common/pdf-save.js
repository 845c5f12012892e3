// Saving a PDF with a report per phase, so the view can say what is happening at each step
// and a cancelled dialog never reads as a failure.

export async function savePdfWithReport({ choosePath, render, report = () => {} }) {
  try {
    report({ phase: 'choosing', message: 'Choose where to save the PDF…' });
    const path = await choosePath();
    if (!path) {
      report({ phase: 'cancelled', message: 'PDF save cancelled.' });
      return { cancelled: true };
    }
    report({ phase: 'rendering', message: 'Creating PDF…' });
    const answer = await render(path);
    if (!answer || answer.ok !== true || !answer.path) {
      throw new Error('The PDF exporter did not confirm that the file was saved.');
    }
    report({ phase: 'saved', message: `PDF saved to ${answer.path}` });
    return answer;
  } catch (error) {
    const message = error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
    report({ phase: 'error', message, error });
    return { ok: false, error };
  }
}

// Text of a failure as the page shows it. A command's rejection is the native side's own
// sentence, a plain string, and is shown as it stands; an error raised by the page's own code
// shows as "Error: " and its message. Both are the standard text conversion of the value.
export function errorText(error) {
  return String(error);
}

// The message alone, for the screens that show a page error without the "Error: " in front;
// a rejection is already its message.
export function errorMessage(error) {
  return error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
}

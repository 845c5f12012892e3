// The open and save dialogs of the file-dialog plugin, on GtkFileChooserNative (the desktop
// portal's dialog where there is one, GTK's own otherwise).
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/glib/owned.h"
#include "platform/shell/bridge.h"
#include "util/text/ascii.h"

namespace kelvaro::shell {

namespace {

// "jpg" -> "*.[jJ][pP][gG]": extensions match in any letter case; glob characters are taken
// literally.
std::string extension_pattern(const std::string& extension) {
    // A lone "*" means any file, so it becomes the plain match-all pattern instead of "*.[*]".
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        char lower = text::ascii_lower(c);
        char upper = text::ascii_upper(c);
        // Only letters differ between cases, so digits and punctuation fall through to the other
        // branches; "mp4" gives "*.[mM][pP]4".
        if (lower != upper) {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<platform::FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

// A chosen path; paths that are not UTF-8 cannot travel to the page.
Result<std::string> chosen_path(GFile* file) {
    glib::Text path(g_file_get_path(file));
    // g_file_get_path gives no path for a file that has no local path, such as a remote location.
    if (!path) return fail("The chosen file is not on this computer's file system.");
    if (!g_utf8_validate(path.get(), -1, nullptr)) return fail("The chosen path is not valid UTF-8 text.");
    return std::string(path.get());
}

struct Pending {
    glib::Object<GtkFileChooserNative> dialog;
    std::function<void(platform::PageWindow::ChosenPaths)> done;
    bool multiple = false;
};

// Cancel or any other non-accept response yields nullopt; an accepted choice yields the paths or
// the first bad path's error.
platform::PageWindow::ChosenPaths chosen_paths(GtkFileChooser* chooser, gint response, bool multiple) {
    if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
    std::vector<std::string> paths;
    if (multiple) {
        GSList* files = gtk_file_chooser_get_files(chooser);
        Result<void> outcome;
        for (GSList* item = files; item; item = item->next) {
            auto path = chosen_path(G_FILE(item->data));
            if (!path) {
                // One unusable path fails the whole choice; the loop stops, but the list is still
                // freed below.
                outcome = std::move(path).take_error();
                break;
            }
            paths.push_back(std::move(*path));
        }
        g_slist_free_full(files, g_object_unref);
        if (!outcome) return std::move(outcome).take_error();
        return paths;
    }
    glib::Object<GFile> file(gtk_file_chooser_get_file(chooser));
    // An accepted dialog with no file selected is treated like a cancel.
    if (!file) return std::nullopt;
    auto path = chosen_path(file.get());
    if (!path) return std::move(path).take_error();
    paths.push_back(std::move(*path));
    return paths;
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    // Takes back ownership of the Pending made in choose_file; it is deleted when this returns.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    // done runs before the dialog is destroyed, while the chooser still holds the selection.
    pending->done(chosen_paths(GTK_FILE_CHOOSER(native), response, pending->multiple));
    gtk_native_dialog_destroy(native);
    // Leaving drops the dialog's last reference, taken when it was made.
}

// A test seam's answer (JSON text: a path, a list of paths or null) as chosen paths.
platform::PageWindow::ChosenPaths seam_paths(Result<std::string> answer) {
    if (!answer) return std::move(answer).take_error();
    auto value = nlohmann::json::parse(*answer, nullptr, false);
    if (value.is_null()) return std::nullopt;
    std::vector<std::string> paths;
    // A single string becomes a one-path list; array items that are not strings are skipped.
    if (value.is_string()) paths.push_back(value.get<std::string>());
    for (const auto& item : value.is_array() ? value : nlohmann::json::array())
        if (item.is_string()) paths.push_back(item.get<std::string>());
    return paths;
}

}  // namespace

void Bridge::choose_file(platform::FileDialogRequest request, std::function<void(ChosenPaths)> done) {
    const platform::FileDialogRequest* options = &request;
    bool save = request.save;
    // With the seam set, no dialog is shown and done runs before choose_file returns.
    if (const auto& answer = setup_.seams.answer_dialog) {
        done(seam_paths(answer(save)));
        return;
    }
    // Save takes precedence over directory, so a save request with directory set still shows a
    // save dialog.
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                       : (options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                             : GTK_FILE_CHOOSER_ACTION_OPEN);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, window_, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Multiple selection applies only to opening; the same rule sets Pending's multiple flag
    // below.
    if (!save) gtk_file_chooser_set_select_multiple(chooser, options->multiple);
    if (!options->directory) add_filters(chooser, options->filters);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const std::string& proposed = options->default_path;
        if (!proposed.empty()) {
            // An absolute proposal sets both folder and name, so "/home/a/report.txt" opens in
            // /home/a with "report.txt" filled in; a relative proposal only sets the name.
            if (g_path_is_absolute(proposed.c_str())) {
                glib::Text folder(g_path_get_dirname(proposed.c_str()));
                glib::Text name(g_path_get_basename(proposed.c_str()));
                gtk_file_chooser_set_current_folder(chooser, folder.get());
                gtk_file_chooser_set_current_name(chooser, name.get());
            } else {
                gtk_file_chooser_set_current_name(chooser, proposed.c_str());
            }
        }
    }
    // Pending takes the new dialog's reference and lives until on_response; it also holds done and
    // whether to read a file list.
    auto* pending =
        new Pending{glib::Object<GtkFileChooserNative>(dialog), std::move(done), !save && options->multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    // Showing returns at once; the result arrives through the response signal on a later main-loop
    // turn.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace kelvaro::shell

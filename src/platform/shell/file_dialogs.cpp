// The open and save dialogs of the file-dialog plugin, on GtkFileChooserNative (the desktop
// portal's dialog where there is one, GTK's own otherwise).
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "command/answer.h"
#include "command/args.h"
#include "platform/shell/bridge.h"
#include "platform/shell/plugins.h"
#include "util/json/write.h"

namespace kelvaro::shell {

namespace {

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

struct DialogOptions {
    bool multiple = false;
    bool directory = false;
    std::vector<Filter> filters;
    std::string default_path;
};

Result<DialogOptions> read_options(const CommandCall& call) {
    Args args(call.name, call.args);
    DialogOptions options;
    auto value = TRY(args.optional_json("options"));
    if (!value) return options;
    if (!value->is_object()) return args.invalid("options", "expected an object");
    auto flag = [&](const char* key, bool& out) -> Result<void> {
        auto it = value->find(key);
        if (it == value->end() || it->is_null()) return {};
        if (!it->is_boolean()) return args.invalid("options", std::string("`") + key + "` must be a boolean");
        out = it->get<bool>();
        return {};
    };
    TRY(flag("multiple", options.multiple));
    TRY(flag("directory", options.directory));
    if (auto it = value->find("defaultPath"); it != value->end() && !it->is_null()) {
        if (!it->is_string()) return args.invalid("options", "`defaultPath` must be a string");
        options.default_path = it->get<std::string>();
    }
    if (auto it = value->find("filters"); it != value->end() && !it->is_null()) {
        if (!it->is_array()) return args.invalid("options", "`filters` must be a list");
        for (const auto& item : *it) {
            Filter filter;
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
                !item.contains("extensions") || !item["extensions"].is_array())
                return args.invalid("options", "a filter needs a `name` and a list of `extensions`");
            filter.name = item["name"].get<std::string>();
            for (const auto& extension : item["extensions"]) {
                if (!extension.is_string()) return args.invalid("options", "a filter's extensions must be texts");
                filter.extensions.push_back(extension.get<std::string>());
            }
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

// "jpg" -> "*.[jJ][pP][gG]": extensions match in any letter case; glob characters are taken
// literally.
std::string extension_pattern(const std::string& extension) {
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        char lower = static_cast<char>(g_ascii_tolower(c));
        char upper = static_cast<char>(g_ascii_toupper(c));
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

void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

// A chosen path as JSON text; paths that are not UTF-8 cannot travel to the page.
Result<std::string> path_answer(GFile* file) {
    g_autofree char* path = g_file_get_path(file);
    if (!path) return fail("The chosen file is not on this computer's file system.");
    if (!g_utf8_validate(path, -1, nullptr)) return fail("The chosen path is not valid UTF-8 text.");
    return answer_text(path);
}

struct Pending {
    GtkFileChooserNative* dialog = nullptr;
    CommandCall call;
    bool save = false;
    bool multiple = false;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (response != GTK_RESPONSE_ACCEPT) {
        pending->call.reply.resolve(answer_null());
    } else if (pending->multiple) {
        GSList* files = gtk_file_chooser_get_files(chooser);
        std::string out = "[";
        Result<void> outcome;
        for (GSList* item = files; item; item = item->next) {
            auto path = path_answer(G_FILE(item->data));
            if (!path) {
                outcome = std::move(path).take_error();
                break;
            }
            if (out.size() > 1) out += ',';
            out += *path;
        }
        g_slist_free_full(files, g_object_unref);
        out += ']';
        if (outcome)
            pending->call.reply.resolve(out);
        else
            pending->call.reply.reject(outcome.error());
    } else {
        GFile* file = gtk_file_chooser_get_file(chooser);
        if (!file) {
            pending->call.reply.resolve(answer_null());
        } else {
            pending->call.reply.answer(path_answer(file));
            g_object_unref(file);
        }
    }
    gtk_native_dialog_destroy(native);
    g_object_unref(pending->dialog);
}

void show_dialog(Bridge& bridge, CommandCall& call, bool save) {
    auto options = read_options(call);
    if (!options) {
        call.reply.reject(options.error());
        return;
    }
    if (const auto& answer = bridge.setup().seams.answer_dialog) {
        call.reply.answer(answer(save));
        return;
    }
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                       : (options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                             : GTK_FILE_CHOOSER_ACTION_OPEN);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, bridge.window(), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (!save) gtk_file_chooser_set_select_multiple(chooser, options->multiple);
    if (!options->directory) add_filters(chooser, options->filters);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const std::string& proposed = options->default_path;
        if (!proposed.empty()) {
            if (g_path_is_absolute(proposed.c_str())) {
                g_autofree char* folder = g_path_get_dirname(proposed.c_str());
                g_autofree char* name = g_path_get_basename(proposed.c_str());
                gtk_file_chooser_set_current_folder(chooser, folder);
                gtk_file_chooser_set_current_name(chooser, name);
            } else {
                gtk_file_chooser_set_current_name(chooser, proposed.c_str());
            }
        }
    }
    auto* pending = new Pending{dialog, std::move(call), save, !save && options->multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void show_open_dialog(Bridge& bridge, CommandCall& call) { show_dialog(bridge, call, false); }

void show_save_dialog(Bridge& bridge, CommandCall& call) { show_dialog(bridge, call, true); }

}  // namespace kelvaro::shell

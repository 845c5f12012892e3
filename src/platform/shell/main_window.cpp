#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/glib/owned.h"
#include "platform/shell/bridge.h"
#include "platform/shell/capture_permission.h"
#include "platform/shell/file_server.h"
#include "platform/shell/shell.h"
#include "util/url/url.h"

#include <glib-unix.h>
#include <signal.h>

namespace kelvaro::shell {

struct MainWindow::State {
    ShellSetup setup;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    glib::Object<WebKitWebContext> context;
    std::unique_ptr<Bridge> bridge;
    std::function<void()> closed;
    CapturePermission capture;

    ~State() {
        if (setup.events) setup.events->attach(nullptr);
        closed = nullptr;
        if (window) gtk_widget_destroy(window);
        context.reset();
    }
};

namespace {

using State = MainWindow::State;

bool is_own_url(const char* uri) { return uri && std::string_view(uri).starts_with(app_origin_prefix()); }

// An http or https address as the default browser is to receive it: the serialisation of the
// parsed address, so the browser opens what was checked here. None for anything else.
std::optional<std::string> web_address(const char* uri) {
    if (!uri) return std::nullopt;
    auto parsed = url::parse(uri);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
    return parsed->href();
}

void finish_with(WebKitURISchemeRequest* request, int status, std::string body, std::string_view type) {
    gsize size = body.size();
    auto* owned = new std::string(std::move(body));
    glib::Owned<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned));
    glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    glib::Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    std::string content_type(type);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // Also as a header, so the page's fetch() sees it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The app's own origin: only host "app", only the table's files, decoded per request.
void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<State*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view origin = config::kAppOrigin;
    std::string_view text = uri ? uri : "";
    bool own_host = text.starts_with(origin) &&
                    (text.size() == origin.size() || text[origin.size()] == '/' || text[origin.size()] == '?' ||
                     text[origin.size()] == '#');
    const char* path = webkit_uri_scheme_request_get_path(request);
    const config::EmbeddedFile* file =
        own_host ? resolve_page_file(state->setup.context->frontend, path ? path : "") : nullptr;
    if (!file) {
        finish_with(request, 404, {}, "text/plain");
        return;
    }
    auto bytes = decode_page_file(*file);
    if (!bytes) {
        glib::Error error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, bytes.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    finish_with(request, 200, std::move(bytes).value(), page_file_mime_type(file->key));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* state = static_cast<State*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    guint modifiers = webkit_navigation_action_get_modifiers(action);
    bool opens_elsewhere = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                           (link_click && webkit_navigation_action_get_mouse_button(action) == 1 &&
                            (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !opens_elsewhere && is_own_url(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The view never leaves the app's own pages and opens no second window. A web link that
    // asks for a new window goes to the default browser instead.
    if (opens_elsewhere && link_click && state->setup.opener) {
        if (auto address = web_address(uri)) {
            // Nothing on the page waits for it; the browser reports its own failures.
            auto opened = state->setup.opener->open_address(*address, "");
            (void)opened;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<State*>(data)->bridge->page_changed();
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* state = static_cast<State*>(data);
    state->window = nullptr;
    state->view = nullptr;
    state->bridge->attach(nullptr, nullptr, nullptr);  // nothing reaches the gone page any more
    if (state->setup.events) state->setup.events->attach(nullptr);
    if (state->closed) {
        auto closed = std::move(state->closed);
        closed();
    }
}

void set_default_icon(std::span<const unsigned char> png) {
    if (png.empty()) return;
    glib::Object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return;
    bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
    if (gdk_pixbuf_loader_close(loader.get(), nullptr) && written) {
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_default_icon(icon);
    }
}

}  // namespace

std::string app_origin_prefix() { return std::string(config::kAppOrigin) + "/"; }

Result<void> init_display() {
    if (gtk_init_check(nullptr, nullptr)) return {};
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return fail("cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    return fail(std::string("cannot open the display ") + (display && *display ? display : wayland));
}

MainWindow::MainWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

MainWindow::~MainWindow() = default;

GtkWindow* MainWindow::window() const { return state_->window ? GTK_WINDOW(state_->window) : nullptr; }

WebKitWebView* MainWindow::web_view() const { return state_->view; }

platform::PageWindow& MainWindow::page_window() const { return *state_->bridge; }

void MainWindow::on_closed(std::function<void()> callback) { state_->closed = std::move(callback); }

Result<std::unique_ptr<MainWindow>> MainWindow::create(const ShellSetup& setup) {
    const config::WindowConfig& config = setup.context->main_window;
    auto state = std::make_unique<State>();
    state->setup = setup;
    state->bridge = std::make_unique<Bridge>(setup, std::string(config.label));

    // The page's storage (localStorage above all) lives under the app's data folder and
    // survives restarts.
    auto data_dir = setup.paths->app_data_dir();
    if (!data_dir) return std::move(data_dir).take_error();
    std::string storage = (*data_dir / "webview" / "data").string();
    std::string cache = (*data_dir / "webview" / "cache").string();
    glib::Object<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    state->context.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    manager.reset();
    if (!state->context) return fail("the web view's context could not be created");

    std::string scheme(config::kAppScheme);
    webkit_web_context_register_uri_scheme(state->context.get(), scheme.c_str(), serve_page_file, state.get(),
                                           nullptr);
    // Not registered as secure or CORS-enabled: WebKit already treats the scheme's pages as a
    // secure context (crypto.subtle, crypto.randomUUID) and same-origin module scripts load;
    // the window tests check both, so a WebKit that changes this is noticed.

    glib::Object<WebKitUserContentManager> content(webkit_user_content_manager_new());
    glib::Object<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    // The recorder captures the camera and the microphone; each request is put to the user.
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    if (setup.seams.answer_capture) {
        webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);
        state->capture.answer = [answer = setup.seams.answer_capture](const CaptureAsk& ask) { return answer(ask.video); };
    }
    // Zoom shortcuts stay off: WebKitGTK binds no zoom keys of its own and the shell adds none,
    // so Ctrl with plus or minus reaches the page like any other key.
    glib::Object<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    GtkWidget* view_widget =
        setup.seams.make_view
            ? GTK_WIDGET(setup.seams.make_view(
                  ViewParts{state->context.get(), content.get(), settings.get(), policies.get()}))
            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state->context.get(),
                                      "user-content-manager", content.get(), "settings", settings.get(),
                                      "website-policies", policies.get(), nullptr));
    policies.reset();
    settings.reset();
    if (!view_widget) return fail("the web view could not be created");
    state->view = WEBKIT_WEB_VIEW(view_widget);
    state->bridge->attach(nullptr, state->view, content.get());
    content.reset();
    g_signal_connect(view_widget, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
    g_signal_connect(view_widget, "create", G_CALLBACK(on_create), state.get());
    g_signal_connect(view_widget, "load-changed", G_CALLBACK(on_load_changed), state.get());
    handle_capture_permission(state->view, &state->capture);

    set_default_icon(setup.context->icon_png);
    state->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(state->window);
    gtk_window_set_title(window, std::string(config.title).c_str());
    gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
    gtk_window_set_resizable(window, config.resizable);
    // The minimum inner size is the page's minimum: the window cannot get smaller than it.
    gtk_widget_set_size_request(view_widget, static_cast<int>(config.min_width), static_cast<int>(config.min_height));
    gtk_container_add(GTK_CONTAINER(window), view_widget);
    state->bridge->attach(window, state->view, nullptr);
    g_signal_connect(state->window, "destroy", G_CALLBACK(on_destroy), state.get());
    if (setup.events) setup.events->attach(state->bridge.get());

    std::string start = app_origin_prefix() + std::string(config.page);
    webkit_web_view_load_uri(state->view, start.c_str());
    gtk_widget_show_all(state->window);
    gtk_widget_grab_focus(view_widget);
    return std::unique_ptr<MainWindow>(new MainWindow(std::move(state)));
}

namespace {
int loop_exit_code = 0;  // main thread only
}  // namespace

int run_main_loop() {
    // SIGINT and SIGTERM end the loop like a closed window, so the program stops its work
    // (and its child processes) before it exits instead of dying with them still running.
    for (int signal_number : {SIGINT, SIGTERM}) {
        g_unix_signal_add(signal_number,
                          [](gpointer code) -> gboolean {
                              quit_main_loop(128 + GPOINTER_TO_INT(code));
                              return G_SOURCE_REMOVE;
                          },
                          GINT_TO_POINTER(signal_number));
    }
    gtk_main();
    return loop_exit_code;
}

void quit_main_loop(int code) {
    loop_exit_code = code;
    gtk_main_quit();
}

}  // namespace kelvaro::shell

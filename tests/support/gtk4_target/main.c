/* venkal-test-gtk4-target: a GTK 4 window with one GtkTextView (object name "textView") for
 * desktop tests, speaking the target application's protocol (tests/support/target_app/main.cpp)
 * in the part a text view needs. Offsets are in characters.
 *
 * Prints one JSON object per line on stdout:
 *   {"event":"ready","pid":N,"windowId":N,"accessibility":true}
 *   {"event":"field","field":"textView","text":T,"caret":N,"selectionStart":N,"selectionLength":N}
 *      (printed when the text, caret or selection changes)
 *   {"event":"done","command":NAME,"id":ID}  {"event":"error","message":S,"id":ID}
 * Reads one JSON command per line on stdin:
 *   {"command":"focus","field":"textView"}  {"command":"setText","field":"textView","text":T}
 *   {"command":"select","field":"textView","start":N,"length":N}  {"command":"activate"}
 *   {"command":"state"}  {"command":"quit"}
 */
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <json-glib/json-glib.h>

#include <stdio.h>
#include <unistd.h>

static const char* const field_name = "textView";

typedef struct {
    GtkWindow* window;
    GtkTextView* view;
    GMainLoop* loop;
    char* last_reported;
} Target;

static void print_object(JsonBuilder* builder)
{
    JsonNode* root = json_builder_get_root(builder);
    JsonGenerator* generator = json_generator_new();
    json_generator_set_root(generator, root);
    char* line = json_generator_to_data(generator, NULL);
    fprintf(stdout, "%s\n", line);
    fflush(stdout);
    g_free(line);
    g_object_unref(generator);
    json_node_unref(root);
}

static void report(Target* target, gboolean always)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(target->view);
    GtkTextIter start, end, caret;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    GtkTextIter from, to;
    gtk_text_buffer_get_selection_bounds(buffer, &from, &to);
    const int selection_start = gtk_text_buffer_get_has_selection(buffer) ? gtk_text_iter_get_offset(&from) : gtk_text_iter_get_offset(&caret);
    const int selection_length = gtk_text_buffer_get_has_selection(buffer) ? gtk_text_iter_get_offset(&to) - gtk_text_iter_get_offset(&from) : 0;
    char* state = g_strdup_printf("%s\x1f%d\x1f%d\x1f%d", text, gtk_text_iter_get_offset(&caret), selection_start, selection_length);
    if (always || g_strcmp0(state, target->last_reported) != 0) {
        g_free(target->last_reported);
        target->last_reported = state;
        state = NULL;
        JsonBuilder* builder = json_builder_new();
        json_builder_begin_object(builder);
        json_builder_set_member_name(builder, "event");
        json_builder_add_string_value(builder, "field");
        json_builder_set_member_name(builder, "field");
        json_builder_add_string_value(builder, field_name);
        json_builder_set_member_name(builder, "text");
        json_builder_add_string_value(builder, text);
        json_builder_set_member_name(builder, "caret");
        json_builder_add_int_value(builder, gtk_text_iter_get_offset(&caret));
        json_builder_set_member_name(builder, "selectionStart");
        json_builder_add_int_value(builder, selection_start);
        json_builder_set_member_name(builder, "selectionLength");
        json_builder_add_int_value(builder, selection_length);
        json_builder_end_object(builder);
        print_object(builder);
        g_object_unref(builder);
    }
    g_free(state);
    g_free(text);
}

static void on_changed(GtkTextBuffer* buffer, gpointer data)
{
    (void)buffer;
    report(data, FALSE);
}

static void on_mark_set(GtkTextBuffer* buffer, GtkTextIter* location, GtkTextMark* mark, gpointer data)
{
    (void)buffer;
    (void)location;
    (void)mark;
    report(data, FALSE);
}

static void answer(JsonNode* id, const char* command, const char* error)
{
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "event");
    json_builder_add_string_value(builder, error ? "error" : "done");
    if (error) {
        json_builder_set_member_name(builder, "message");
        json_builder_add_string_value(builder, error);
    } else {
        json_builder_set_member_name(builder, "command");
        json_builder_add_string_value(builder, command);
    }
    json_builder_set_member_name(builder, "id");
    json_builder_add_value(builder, id ? json_node_copy(id) : json_node_new(JSON_NODE_NULL));
    json_builder_end_object(builder);
    print_object(builder);
    g_object_unref(builder);
}

/* NULL when done, else why not (a static text). */
static const char* run_command(Target* target, JsonObject* command)
{
    const char* name = json_object_get_string_member_with_default(command, "command", "");
    const char* field = json_object_get_string_member_with_default(command, "field", field_name);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(target->view);
    if (g_strcmp0(field, field_name) != 0)
        return "no field of that name";
    if (g_strcmp0(name, "focus") == 0) {
        gtk_window_present(target->window);
        gtk_widget_grab_focus(GTK_WIDGET(target->view));
    } else if (g_strcmp0(name, "activate") == 0) {
        gtk_window_present(target->window);
    } else if (g_strcmp0(name, "setText") == 0) {
        gtk_text_buffer_set_text(buffer, json_object_get_string_member_with_default(command, "text", ""), -1);
    } else if (g_strcmp0(name, "select") == 0) {
        GtkTextIter from, to;
        const int start = (int)json_object_get_int_member_with_default(command, "start", 0);
        gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &to, start + (int)json_object_get_int_member_with_default(command, "length", 0));
        /* The caret at the selection's end, its anchor at the start, as a person selects. */
        gtk_text_buffer_select_range(buffer, &to, &from);
    } else if (g_strcmp0(name, "state") == 0) {
        report(target, TRUE);
    } else if (g_strcmp0(name, "quit") == 0) {
        g_main_loop_quit(target->loop);
    } else {
        return "unknown command";
    }
    return NULL;
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data)
{
    Target* target = data;
    (void)condition;
    char* line = NULL;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, NULL, NULL);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        /* The test is gone: so is the application. */
        g_main_loop_quit(target->loop);
        return G_SOURCE_REMOVE;
    }
    if (status == G_IO_STATUS_NORMAL && line && g_strstrip(line)[0] != '\0') {
        JsonParser* parser = json_parser_new();
        JsonNode* root = json_parser_load_from_data(parser, line, -1, NULL) ? json_parser_get_root(parser) : NULL;
        if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
            answer(NULL, NULL, "not a JSON object");
        } else {
            JsonObject* command = json_node_get_object(root);
            answer(json_object_get_member(command, "id"), json_object_get_string_member_with_default(command, "command", ""),
                run_command(target, command));
        }
        g_object_unref(parser);
    }
    g_free(line);
    return G_SOURCE_CONTINUE;
}

static gboolean on_close_request(GtkWindow* window, gpointer data)
{
    (void)window;
    g_main_loop_quit(((Target*)data)->loop);
    return FALSE;
}

/* Ready once the window is mapped, so that keys sent after the line reach it. */
static gboolean check_ready(gpointer data)
{
    Target* target = data;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(target->window));
    if (!surface || !gdk_surface_get_mapped(surface) || !GDK_IS_X11_SURFACE(surface))
        return G_SOURCE_CONTINUE;
    report(target, TRUE);
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "event");
    json_builder_add_string_value(builder, "ready");
    json_builder_set_member_name(builder, "pid");
    json_builder_add_int_value(builder, getpid());
    json_builder_set_member_name(builder, "windowId");
    json_builder_add_int_value(builder, (gint64)gdk_x11_surface_get_xid(surface));
    json_builder_set_member_name(builder, "accessibility");
    json_builder_add_boolean_value(builder, TRUE);
    json_builder_end_object(builder);
    print_object(builder);
    g_object_unref(builder);
    return G_SOURCE_REMOVE;
}

int main(void)
{
    /* The test desktop is an X server without a GPU; the accessibility bus is where the tests
     * reach the view. */
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    g_setenv("GTK_A11Y", "atspi", FALSE);
    gtk_init();

    Target target = { 0 };
    target.loop = g_main_loop_new(NULL, FALSE);
    target.window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(target.window, "Venkal GTK 4 Test Target");
    gtk_window_set_default_size(target.window, 640, 320);
    target.view = GTK_TEXT_VIEW(gtk_text_view_new());
    gtk_widget_set_name(GTK_WIDGET(target.view), field_name);
    gtk_accessible_update_property(GTK_ACCESSIBLE(target.view), GTK_ACCESSIBLE_PROPERTY_LABEL, "Text view", -1);
    gtk_window_set_child(target.window, GTK_WIDGET(target.view));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(target.view);
    g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), &target);
    g_signal_connect(buffer, "mark-set", G_CALLBACK(on_mark_set), &target);
    g_signal_connect(target.window, "close-request", G_CALLBACK(on_close_request), &target);

    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, &target);

    gtk_window_present(target.window);
    gtk_widget_grab_focus(GTK_WIDGET(target.view));
    g_timeout_add(10, check_ready, &target);
    g_main_loop_run(target.loop);
    g_io_channel_unref(input);
    g_free(target.last_reported);
    return 0;
}

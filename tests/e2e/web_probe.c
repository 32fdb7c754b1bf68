/* A plain WebKitGTK view that loads one URL and says how it went, for checking the harness
 * itself: names from the private /etc/hosts, the test CA from the bind-mounted bundle.
 * Usage: vrel_e2e_web_probe URL. Prints "finished URI", "failed URI: TEXT" or
 * "tls-error URI: FLAGS" and stays open until stopped. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        printf("finished %s\n", webkit_web_view_get_uri(view));
        fflush(stdout);
    }
}

static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, gpointer data) {
    (void)view, (void)event, (void)data;
    printf("failed %s: %s\n", uri, error->message);
    fflush(stdout);
    return FALSE;
}

static gboolean on_tls_error(WebKitWebView* view, char* uri, GTlsCertificate* certificate, GTlsCertificateFlags flags,
                             gpointer data) {
    (void)view, (void)certificate, (void)data;
    printf("tls-error %s: %d\n", uri, (int)flags);
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(NULL, NULL)) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Web probe");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// The page's side of Platform/Web/Page.cpp and Window.cpp (linked with --js-library): what the
// program tells the page goes to the functions the site defines (web/site.js) when it has them,
// so that the program also runs on a page without them.
mergeInto(LibraryManager.library, {
  kvt_page_console: function(text, error) {
    var line = UTF8ToString(text);
    if (error) console.error(line); else console.log(line);
    if (typeof window !== 'undefined' && window.kvtLogLine) window.kvtLogLine(line);
  },

  kvt_page_message: function(title, text) {
    var heading = UTF8ToString(title);
    var body = UTF8ToString(text);
    console.error(heading + ': ' + body);
    if (typeof window !== 'undefined' && window.kvtShowMessage) window.kvtShowMessage(heading, body);
  },

  kvt_page_signal: function(name, detail) {
    if (typeof window !== 'undefined' && window.kvtSignal) {
      window.kvtSignal(UTF8ToString(name), UTF8ToString(detail));
    }
  },

  kvt_page_cursor: function(selector, visible) {
    var element = document.querySelector(UTF8ToString(selector));
    if (element) element.style.cursor = visible ? 'auto' : 'none';
  },
});

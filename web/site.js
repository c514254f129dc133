// The page around the browser program: the launcher's choices as a form (remembered between
// visits), the media fetched into the program's file system, the Start click that begins the
// music and the production, and the page modes the tests drive (README, "In a web browser").
'use strict';

(function () {
  var CHOICES_KEY = 'kvt.launcher';
  var query = new URLSearchParams(window.location.search);
  var byId = function (id) { return document.getElementById(id); };
  var canvas = byId('canvas');
  var form = byId('launcher');
  var startButton = byId('start');
  var progress = byId('progress');
  var logLines = [];
  var printed = [];
  var state = { phase: 'loading', clickTime: 0, clickToFirstFrameMs: null };
  var runtimeReady = false;
  var mediaReady = false;
  var whenReady = [];

  // Messages for the viewer; the program's own go through here too (Platform/Web/Page.cpp).
  window.kvtShowMessage = function (title, text) {
    var box = byId('message');
    box.textContent = (box.hidden ? '' : box.textContent + '\n\n') + text;
    box.hidden = false;
  };
  window.kvtLogLine = function (line) { logLines.push(line); };
  window.kvtLogText = function () { return logLines.join('\n') + (logLines.length ? '\n' : ''); };

  window.kvtStatus = function () {
    var module = window.Module;
    var live = runtimeReady && module && module._kvt_frames_drawn;
    return {
      phase: state.phase,
      frames: live ? module._kvt_frames_drawn() : 0,
      musicSeconds: live ? module._kvt_music_seconds() : 0,
      clickToFirstFrameMs: state.clickToFirstFrameMs,
      // What the program was last told of the pointer (back-buffer pixels, buttons held).
      pointer: live ? { x: module._kvt_pointer(0), y: module._kvt_pointer(1),
                        buttons: module._kvt_pointer(2) } : null,
    };
  };

  function fail(text) {
    state.phase = 'failed';
    window.kvtShowMessage('kvt', text);
    if (query.has('t')) window.kvtFrameError = text;
    if (query.has('benchmark')) { window.kvtBenchmarkReport = text; window.kvtBenchmarkDone = true; }
  }

  // What the program tells the page (Platform::SignalPage).
  window.kvtSignal = function (name, detail) {
    switch (name) {
      case 'playing':
        state.phase = 'playing';
        break;
      case 'first-frame':
        state.clickToFirstFrameMs = performance.now() - state.clickTime;
        console.log('kvt: click to first frame ' + state.clickToFirstFrameMs.toFixed(0) + ' ms');
        break;
      case 'ended':
        state.phase = 'ended';
        window.kvtShowMessage('kvt', 'The production has ended. Reload the page to watch it again.');
        if (document.fullscreenElement) document.exitFullscreen();
        break;
      case 'failed':
        // The program has shown its reason already. A moment that cannot be rendered leaves the
        // page's other moments renderable.
        if (query.has('t')) window.kvtFrameError = detail;
        else state.phase = 'failed';
        if (query.has('benchmark')) { window.kvtBenchmarkReport = detail; window.kvtBenchmarkDone = true; }
        break;
      case 'frame-done':
        window.kvtFrameDone = true;
        break;
      case 'benchmark-done':
        window.kvtBenchmarkReport = printed.join('\n');
        window.kvtBenchmarkDone = true;
        state.phase = 'ended';
        break;
    }
  };

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  window.kvtFramePixels = function () {
    var module = window.Module;
    var size = module._kvt_frame_png_size();
    var at = module._kvt_frame_png_data();
    return size ? base64(module.HEAPU8.subarray(at, at + size)) : '';
  };

  function showFrame() {
    var encoded = window.kvtFramePixels();
    if (!encoded) return;
    var image = byId('frame');
    image.src = 'data:image/png;base64,' + encoded;
    image.hidden = false;
    canvas.hidden = true;
  }

  window.kvtRenderFrameAt = function (seconds) {
    return new Promise(function (resolve, reject) {
      setTimeout(function () {
        window.kvtFrameError = undefined;
        if (!window.Module._kvt_render_frame_at(Number(seconds))) {
          reject(new Error(window.kvtFrameError || 'no frame at ' + seconds + ' s'));
          return;
        }
        showFrame();
        resolve(window.kvtFramePixels());
      }, 0);
    });
  };

  // The launcher's choices, as they were left last time.
  var fields = ['resolution', 'quality', 'fullscreen', 'mute', 'loop'];
  function loadChoices() {
    var saved = {};
    try { saved = JSON.parse(window.localStorage.getItem(CHOICES_KEY) || '{}') || {}; } catch (e) { saved = {}; }
    fields.forEach(function (name) {
      var field = byId(name);
      if (!(name in saved)) return;
      if (field.type === 'checkbox') field.checked = !!saved[name];
      else if (Array.prototype.some.call(field.options, function (o) { return o.value === saved[name]; })) field.value = saved[name];
    });
  }
  function saveChoices() {
    var saved = {};
    fields.forEach(function (name) {
      var field = byId(name);
      saved[name] = field.type === 'checkbox' ? field.checked : field.value;
    });
    try { window.localStorage.setItem(CHOICES_KEY, JSON.stringify(saved)); } catch (e) { /* private mode */ }
  }

  function chosenSize() {
    var value = byId('resolution').value;
    if (value !== 'window') return value;
    var full = byId('fullscreen').checked;
    var width = full ? window.screen.width : window.innerWidth;
    var height = full ? window.screen.height : window.innerHeight;
    return Math.max(160, Math.round(width)) + 'x' + Math.max(90, Math.round(height));
  }

  function playArguments() {
    var line = ['--no-launcher', '--size', chosenSize(), '--quality', byId('quality').value];
    if (byId('mute').checked) line.push('--mute');
    if (byId('loop').checked) line.push('--loop');
    return line;
  }

  function ready(then) {
    if (runtimeReady && mediaReady) then(); else whenReady.push(then);
  }
  function checkReady() {
    if (!runtimeReady || !mediaReady) return;
    progress.textContent = '';
    var waiting = whenReady;
    whenReady = [];
    waiting.forEach(function (then) { then(); });
  }

  function callMain(line) {
    try {
      window.Module.callMain(line);
    } catch (error) {
      // A run that ends the program (a bad line) throws its exit; anything else is a failure.
      if (!(error && error.name === 'ExitStatus')) {
        console.error(error);
        fail('The program stopped: ' + error);
      }
    }
  }

  function start(event) {
    event.preventDefault();
    if (state.phase !== 'form') return;
    saveChoices();
    state.clickTime = performance.now();
    state.phase = 'starting';
    startButton.disabled = true;
    // The canvas takes its room only once it plays (beside the form it would not fit a small
    // window), and before full screen is asked for it.
    canvas.hidden = false;
    // A click before the loading is done starts as soon as it is (the sound then waits for the
    // viewer's next click or key, which the browser requires).
    if (!(runtimeReady && mediaReady)) progress.textContent = 'Starting when loaded…';
    // Full screen and sound are granted only while the page handles the viewer's click.
    if (byId('fullscreen').checked && canvas.requestFullscreen) {
      canvas.requestFullscreen().catch(function () { /* the canvas plays in the page */ });
    }
    ready(function () {
      form.hidden = true;
      callMain(playArguments());
      if (window.Module.kvtResumeAudio) window.Module.kvtResumeAudio();
      canvas.focus();
    });
  }

  function runFrameMode() {
    var line = ['--screenshot', 'frame.png', '--at', query.get('t'), '--size', query.get('size') || '1024x768'];
    query.getAll('hide').forEach(function (name) { line.push('--hide', name); });
    ready(function () {
      callMain(line);
      if (window.kvtFrameDone) {
        state.phase = 'frame';
        showFrame();
      } else if (!window.kvtFrameError) {
        fail('The frame at ' + query.get('t') + ' s was not rendered (see the log).');
      }
    });
  }

  function runBenchmarkMode() {
    var line = ['--benchmark', '--size', query.get('size') || '1024x768'];
    if (query.get('windows')) line.push('--at', query.get('windows'));
    if (query.get('seconds')) line.push('--seconds', query.get('seconds'));
    if (query.get('quality')) line.push('--quality', query.get('quality'));
    state.phase = 'benchmark';
    ready(function () { setTimeout(function () { callMain(line); }, 0); });
  }

  // The media beside the program, listed by the build in media.json, each file fetched into the
  // program's file system at the same path. One the server does not have is left out, and the
  // program reports it as the desktop program reports a missing file.
  function fetchMedia() {
    return fetch('media.json').then(function (reply) {
      if (!reply.ok) throw new Error('media.json: ' + reply.status);
      return reply.json();
    }).then(function (list) {
      var done = 0;
      return Promise.all(list.files.map(function (name) {
        return fetch(name).then(function (reply) {
          if (!reply.ok) {
            console.warn('kvt: media file ' + name + ' is missing on the server (' + reply.status + ')');
            return null;
          }
          return reply.arrayBuffer();
        }).then(function (bytes) {
          done += 1;
          progress.textContent = 'Loading ' + done + ' of ' + list.files.length + ' files…';
          return bytes ? { name: name, bytes: new Uint8Array(bytes) } : null;
        });
      }));
    });
  }

  function writeMedia(files) {
    var FS = window.Module.FS;
    files.forEach(function (file) {
      if (!file) return;
      var slash = file.name.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree('/' + file.name.substring(0, slash));
      FS.writeFile('/' + file.name, file.bytes);
    });
  }

  function hasWebGl2() {
    try { return !!document.createElement('canvas').getContext('webgl2'); } catch (e) { return false; }
  }

  function loadProgram(media) {
    window.Module = {
      canvas: canvas,
      print: function (line) { printed.push(line); console.log(line); },
      printErr: function (line) { console.error(line); },
      onRuntimeInitialized: function () {
        media.then(function (files) {
          writeMedia(files);
          runtimeReady = true;
          mediaReady = true;
          checkReady();
        });
      },
      onAbort: function (reason) { fail('The program stopped: ' + reason); },
    };
    var script = document.createElement('script');
    script.src = 'kvt.js';
    script.onerror = function () { fail('kvt.js could not be loaded.'); };
    document.body.appendChild(script);
  }

  byId('download-log').addEventListener('click', function () {
    this.href = URL.createObjectURL(new Blob([window.kvtLogText()], { type: 'text/plain' }));
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  // Full screen on the viewer's request while playing: a double click, or Alt+Enter as on the
  // desktop. Browsers grant it only from such an input.
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(function () {});
  }
  canvas.addEventListener('dblclick', toggleFullScreen);
  window.addEventListener('keydown', function (event) {
    if (event.altKey && event.key === 'Enter' && state.phase === 'playing' && !event.repeat) toggleFullScreen();
  });
  form.addEventListener('submit', start);

  if (!hasWebGl2()) {
    state.phase = 'failed';
    form.hidden = true;
    canvas.hidden = true;
    window.kvtShowMessage('kvt', 'This browser gives the page no WebGL 2, which the production ' +
      'is drawn with. Try a current Firefox, Chrome, Edge or Safari, with hardware acceleration on.');
    if (query.has('t')) window.kvtFrameError = 'no WebGL 2';
    return;
  }
  loadChoices();
  var media = fetchMedia().catch(function (error) {
    fail('The media could not be loaded: ' + error.message);
    return [];
  });
  loadProgram(media);
  if (query.has('t')) {
    form.hidden = true;
    canvas.hidden = false;
    document.body.classList.add('frame-mode');
    runFrameMode();
  } else if (query.has('benchmark')) {
    form.hidden = true;
    canvas.hidden = false;
    runBenchmarkMode();
  } else {
    state.phase = 'form';
  }
})();

// The page's side of Platform::WebAudioOutput (linked with --js-library): one AudioContext per
// output, a gain node for the volume, an analyser that tells how loud what is played is, and the
// AudioBufferSourceNodes scheduled from wasm memory. Handles are small integers, so that wasm never
// holds a JS object.
mergeInto(LibraryManager.library, {
  $KvtWebAudio: {
    outputs: {},
    nextHandle: 1,
    gestureHooked: false,

    // Browsers keep a context suspended until the viewer has clicked or pressed a key on the page;
    // resuming inside the handler of such an event lets it run.
    resumeAll: function() {
      var pending = [];
      for (var handle in KvtWebAudio.outputs) {
        var context = KvtWebAudio.outputs[handle].context;
        if (context.state !== 'running' && context.state !== 'closed') {
          pending.push(context.resume());
        }
      }
      return Promise.all(pending);
    },

    hookGestures: function() {
      if (KvtWebAudio.gestureHooked || typeof window === 'undefined') return;
      KvtWebAudio.gestureHooked = true;
      ['pointerdown', 'keydown', 'touchend'].forEach(function(kind) {
        window.addEventListener(kind, KvtWebAudio.resumeAll, {capture: true, passive: true});
      });
      Module['kvtResumeAudio'] = KvtWebAudio.resumeAll;
      // What the tests and a curious viewer can ask: the context's state and clock, and the root
      // mean square of the last 2048 samples played (after the volume).
      Module['kvtAudioState'] = function() {
        var states = [];
        for (var handle in KvtWebAudio.outputs) {
          var output = KvtWebAudio.outputs[handle];
          var samples = new Float32Array(output.analyser.fftSize);
          output.analyser.getFloatTimeDomainData(samples);
          var sum = 0;
          for (var i = 0; i < samples.length; ++i) sum += samples[i] * samples[i];
          // Quoted: the page reads these names, which a minifier must keep.
          states.push({'state': output.context.state, 'time': output.context.currentTime,
                       'sampleRate': output.context.sampleRate, 'gain': output.gain.gain.value,
                       'scheduled': output.sources.size,
                       'level': Math.sqrt(sum / samples.length)});
        }
        return states;
      };
    },

    makeContext: function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) throw new Error('this browser has no Web Audio');
      // The music's own rate, so that its buffers play without resampling where the browser can;
      // a browser that refuses the rate resamples them from its own.
      try {
        return new Context({sampleRate: 44100, latencyHint: 'playback'});
      } catch (e) {
        return new Context({latencyHint: 'playback'});
      }
    },
  },

  kvt_web_audio_open__deps: ['$KvtWebAudio'],
  kvt_web_audio_open: function(error, errorSize) {
    var context;
    try {
      context = KvtWebAudio.makeContext();
    } catch (e) {
      stringToUTF8('no Web Audio: ' + e.message, error, errorSize);
      return 0;
    }
    var gain = context.createGain();
    var analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    gain.connect(analyser);
    analyser.connect(context.destination);
    var handle = KvtWebAudio.nextHandle++;
    KvtWebAudio.outputs[handle] = {context: context, gain: gain, analyser: analyser,
                                   sources: new Set()};
    KvtWebAudio.hookGestures();
    return handle;
  },

  kvt_web_audio_close__deps: ['$KvtWebAudio', 'kvt_web_audio_stop'],
  kvt_web_audio_close: function(handle) {
    var output = KvtWebAudio.outputs[handle];
    if (!output) return;
    _kvt_web_audio_stop(handle);
    delete KvtWebAudio.outputs[handle];
    output.context.close();
  },

  kvt_web_audio_time__deps: ['$KvtWebAudio'],
  kvt_web_audio_time: function(handle) {
    return KvtWebAudio.outputs[handle].context.currentTime;
  },

  // From the graph's clock to the listener's ear: the context's processing and the device's
  // output, each where the browser says.
  kvt_web_audio_latency__deps: ['$KvtWebAudio'],
  kvt_web_audio_latency: function(handle) {
    var context = KvtWebAudio.outputs[handle].context;
    var known = function(value) {
      return typeof value === 'number' && isFinite(value) && value > 0 ? value : 0;
    };
    return known(context.baseLatency) + known(context.outputLatency);
  },

  kvt_web_audio_schedule__deps: ['$KvtWebAudio'],
  kvt_web_audio_schedule: function(handle, planar, frames, when) {
    var output = KvtWebAudio.outputs[handle];
    var buffer = output.context.createBuffer(2, frames, 44100);
    var first = planar >> 2;
    buffer.copyToChannel(HEAPF32.subarray(first, first + frames), 0);
    buffer.copyToChannel(HEAPF32.subarray(first + frames, first + 2 * frames), 1);
    var source = output.context.createBufferSource();
    source.buffer = buffer;
    source.connect(output.gain);
    source.onended = function() {
      source.disconnect();
      output.sources.delete(source);
    };
    output.sources.add(source);
    source.start(when);
  },

  kvt_web_audio_stop__deps: ['$KvtWebAudio'],
  kvt_web_audio_stop: function(handle) {
    var output = KvtWebAudio.outputs[handle];
    output.sources.forEach(function(source) {
      source.onended = null;
      source.stop();
      source.disconnect();
    });
    output.sources.clear();
  },

  kvt_web_audio_set_gain__deps: ['$KvtWebAudio'],
  kvt_web_audio_set_gain: function(handle, gain) {
    var output = KvtWebAudio.outputs[handle];
    output.gain.gain.setValueAtTime(gain, output.context.currentTime);
  },
});

// npm's onvif (the client node video systems use) asks one device for its information, profiles
// and each profile's stream address, and prints them as one JSON line.
//   node node_onvif_probe.js HOST PORT USER PASSWORD   (NODE_PATH: where npm put onvif)
'use strict';
const { Cam } = require('onvif');
const [host, port, user, password] = process.argv.slice(2);
new Cam({ hostname: host, port: Number(port), username: user, password, timeout: 5000 },
  function connected(error) {
    if (error) {
      console.log(JSON.stringify({ error: String(error.message || error) }));
      return;
    }
    const cam = this;
    cam.getDeviceInformation((infoError, info) => {
      const profiles = cam.profiles || [];
      const streams = {};
      let pending = profiles.length;
      const done = () => console.log(JSON.stringify({
        manufacturer: info ? info.manufacturer : null,
        profiles: profiles.map((p) => p.$.token),
        streams,
      }));
      if (pending === 0) return done();
      for (const p of profiles) {
        cam.getStreamUri({ protocol: 'RTSP', profileToken: p.$.token }, (uriError, stream) => {
          streams[p.$.token] = uriError ? 'ERROR: ' + uriError.message : stream.uri;
          if (--pending === 0) done();
        });
      }
    });
  });

// Validates glTF files with the Khronos validator: prints each file's errors and exits with
// status 1 when any file has one (warnings and hints are printed, not counted).
// Usage: node validate.js FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        try {
          resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(uri)))));
        } catch (error) {
          reject(error.toString());
        }
      }),
  });
  // The part of the report that lists the messages and counts the errors.
  const found = Object.values(report).find((part) => part && Array.isArray(part.messages));
  for (const m of found.messages)
    if (m.severity <= 1) console.log(`${file}: ${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''} ${m.message}`);
  return found.numErrors;
}

(async () => {
  let errors = 0;
  for (const file of process.argv.slice(2)) errors += await check(file);
  process.exit(errors > 0 ? 1 : 0);
})().catch((error) => {
  console.log(String(error));
  process.exit(2);
});

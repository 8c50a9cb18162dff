// Peer of the account listing: the official library's auto-pagination over every page, keeping
// every file object, as the application keeps every row.
import { performance } from 'node:perf_hooks';
import { makeClient, memoryKiB, parseArgs, resetPeak, writeResult } from './common.mjs';

const args = parseArgs(process.argv.slice(2));
const client = makeClient(args);

resetPeak();
const before = memoryKiB();
const started = performance.now();
const files = [];
for await (const file of client.files.list()) {
  files.push(file);
}
const seconds = (performance.now() - started) / 1000;
const after = memoryKiB();

writeResult(args.result, {
  seconds,
  count: files.length,
  rss_before_kib: before.rss,
  peak_kib: after.hwm,
});

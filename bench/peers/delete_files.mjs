// Peer of the batch delete: lists the account once (not timed), then deletes every file with the
// official library, 200 requests at a time, each batch awaited before the next is sent, as the
// application's batch delete does.
import { performance } from 'node:perf_hooks';
import { makeClient, parseArgs, writeResult } from './common.mjs';

const args = parseArgs(process.argv.slice(2));
const batchSize = Number(args['batch-size'] ?? 200);
const client = makeClient(args);

const ids = [];
for await (const file of client.files.list()) {
  ids.push(file.id);
}

const started = performance.now();
let succeeded = 0;
for (let start = 0; start < ids.length; start += batchSize) {
  const batch = ids.slice(start, start + batchSize);
  const outcomes = await Promise.allSettled(batch.map((id) => client.files.delete(id)));
  succeeded += outcomes.filter((outcome) => outcome.status === 'fulfilled' && outcome.value.deleted).length;
}
const seconds = (performance.now() - started) / 1000;

writeResult(args.result, { seconds, count: ids.length, succeeded });

// Shared helpers of the peer programs: argument parsing, the client, and the result record that
// the benchmark runner reads back.
import { writeFileSync } from 'node:fs';
import { readFileSync } from 'node:fs';
import OpenAI from 'openai';

export function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    if (!name.startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`bad argument: ${name}`);
    }
    args[name.slice(2)] = argv[i + 1];
  }
  for (const required of ['base-url', 'key', 'result']) {
    if (!(required in args)) {
      throw new Error(`missing --${required}`);
    }
  }
  return args;
}

export function makeClient(args) {
  // No retries unless asked for (--max-retries), and the same 60-second limit the application uses,
  // so both sides send the same requests and a failure shows up as a failure instead of a slower run.
  const maxRetries = Number(args['max-retries'] ?? 0);
  return new OpenAI({ apiKey: args.key, baseURL: `${args['base-url']}/v1`, maxRetries, timeout: 60_000 });
}

// Resident set now and at its peak, in KiB, from the kernel's own accounting.
export function memoryKiB() {
  const status = readFileSync('/proc/self/status', 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]);
  return { rss: field('VmRSS'), hwm: field('VmHWM') };
}

// Starts a fresh peak so that a later reading measures only what follows.
export function resetPeak() {
  try {
    writeFileSync('/proc/self/clear_refs', '5');
  } catch {
    // Older kernels: the peak then includes start-up, which only makes the peer look worse.
  }
}

export function writeResult(path, record) {
  writeFileSync(path, `${JSON.stringify(record)}\n`);
}

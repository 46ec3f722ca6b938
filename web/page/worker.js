// The page's worker: the core's workbook off the page's thread, its methods
// (core-service.js) called from worker-client.js through comlink.
import createHoromiCore from './horomi-core.mjs';
import { expose } from './comlink.mjs';
import { CoreService } from './core-service.js';

expose(new CoreService(() => createHoromiCore()));

// The page's worker: the core's workbook off the page's thread
// (core-service.js answers the calls of worker-client.js).
import createHoromiCore from './horomi-core.mjs';
import { CoreService } from './core-service.js';

const service = new CoreService(() => createHoromiCore(),
    (message, transfer) => postMessage(message, { transfer }));

onmessage = (event) => service.handle(event.data);

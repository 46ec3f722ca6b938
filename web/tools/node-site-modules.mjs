// node --import web/tools/node-site-modules.mjs: the page's modules import
// the site's modules from npm (site-modules.mjs) under Node as in the browser.
import { register } from 'node:module';

register('./site-modules.mjs', import.meta.url);

// The site serves npm's comlink as comlink.mjs beside the page's modules
// (web/tools/site-modules.mjs); its types are the package's own.
export * from 'comlink';

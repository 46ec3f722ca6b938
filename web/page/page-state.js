// Where the page is, on document.body.dataset, for its tests and its
// benchmark to read:
//   state    loading      the core is not yet ready
//            ready        waiting for input
//            busy         a press or a PDF is under way (the page takes no input)
//            message      a message box is open
//            print-ready  a press's sheets are ready to print, their pictures
//                         loaded (input is taken again)
//   presses  the presses ended (made, refused or cancelled)
//   pages    the sheets in the print view

/** @typedef {'loading' | 'ready' | 'busy' | 'message' | 'print-ready'} State */

export const pageState = {
    /** @returns {State} */
    get: () => /** @type {State} */ (document.body.dataset.state),
    /** @param {State} state */
    set: (state) => {
        document.body.dataset.state = state;
    },
    /** A press has ended, and the page is in state. @param {State} state */
    pressEnded: (state) => {
        document.body.dataset.presses = String(Number(document.body.dataset.presses ?? 0) + 1);
        pageState.set(state);
    },
    /** @param {number} count */
    setPages: (count) => {
        document.body.dataset.pages = String(count);
    },
};

// The sheet pictures, each loaded once for the page's life. The images are
// kept, so that the browser keeps their files at hand for a view built only
// when it prints.
import { WordedFailure } from './failure.js';

export class Pictures {
    #ids;
    #notLoaded;
    /** @type {Promise<HTMLImageElement[]> | null} */
    #loading = null;

    /**
     * @param {number[]} ids
     * @param {string} notLoaded  the message of a picture that did not load
     */
    constructor(ids, notLoaded) {
        this.#ids = ids;
        this.#notLoaded = notLoaded;
    }

    /**
     * Settles when every picture is in; after a failure, asks again next time.
     * @returns {Promise<HTMLImageElement[]>}
     */
    load() {
        if (!this.#loading) {
            const images = this.#ids.map((id) => {
                const image = new Image();
                image.src = `pictures/${id}.jpg`;
                return image;
            });
            this.#loading = Promise.all(images.map((image) => image.decode())).then(
                () => images,
                () => {
                    this.#loading = null;
                    throw new WordedFailure(this.#notLoaded);
                },
            );
        }
        return this.#loading;
    }
}

#!/usr/bin/env node
// Sets docx2html fragments as the content of TinyMCE, CKEditor 5 and Quill
// (each with its default schema, through its set-content call, as a source
// view does) in Chromium, reads the editor's HTML back and reports what it
// lost: words, images, ids, list numbering attributes, and items an <ol>
// numbers although their text already starts with a label.
//
//   npm install            (once, in this folder)
//   node check.js FRAGMENT.html...
//   CHROMIUM=/path/to/chrome node check.js ...   (default /usr/bin/chromium)
//   EDITORS=tinymce,quill node check.js ...       (default all three)
//
// Not part of CI: it needs the editors from npm and a browser.
'use strict';

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const modules = path.join(__dirname, 'node_modules');

// Each editor: scripts to load, and a function run in the page that
// returns the editor's HTML for the given HTML.
const editors = {
    tinymce: {
        scripts: [path.join(modules, 'tinymce/tinymce.min.js')],
        run: async (html) => {
            const area = document.createElement('textarea');
            document.body.appendChild(area);
            const [ed] = await tinymce.init({ target: area, license_key: 'gpl', menubar: false, plugins: 'lists link image table',
                                              skin: false, content_css: false });
            ed.setContent(html);
            const out = ed.getContent();
            ed.remove();
            area.remove();
            return out;
        },
    },
    ckeditor5: {
        scripts: [path.join(modules, 'ckeditor5/dist/browser/ckeditor5.umd.js')],
        run: async (html) => {
            const C = CKEDITOR;
            const host = document.createElement('div');
            document.body.appendChild(host);
            // The plugins a rich-text setup starts with; no general HTML support.
            const ed = await C.ClassicEditor.create(host, {
                licenseKey: 'GPL',
                plugins: [C.Essentials, C.Paragraph, C.Heading, C.Bold, C.Italic, C.Underline, C.Strikethrough,
                          C.Subscript, C.Superscript, C.Link, C.List, C.Table, C.TableToolbar, C.Image,
                          C.ImageInline, C.ImageBlock, C.BlockQuote],
            });
            ed.setData(html);
            const out = ed.getData();
            await ed.destroy();
            host.remove();
            return out;
        },
    },
    quill: {
        scripts: [path.join(modules, 'quill/dist/quill.js')],
        run: async (html) => {
            const host = document.createElement('div');
            document.body.appendChild(host);
            const q = new Quill(host, {});
            q.clipboard.dangerouslyPasteHTML(html);
            const out = q.getSemanticHTML();
            host.remove();
            return out;
        },
    },
};

// Counted in the page, for the fragment and for what the editor returned.
function measure(html) {
    const doc = new DOMParser().parseFromString('<body>' + html + '</body>', 'text/html');
    // Blocks end words even where the editor writes no white space between them.
    for (const e of doc.body.querySelectorAll('p,li,h1,h2,h3,h4,h5,h6,td,th,div,br,blockquote,pre,figcaption')) e.append(' ');
    const words = {};
    for (const w of (doc.body.textContent.match(/\p{Script=Han}|[\p{L}\p{N}]+/gu) || [])) words[w] = (words[w] || 0) + 1;
    const ids = [...doc.querySelectorAll('[id]')].map((e) => e.id);
    // An item an <ol> numbers whose own text starts with a number label too.
    const label = /^\s*(?:\(?(?:\d+|[ivxlcdm]+|[IVXLCDM]+|[a-zA-Z])[.)）、]|\d+(?:\.\d+)+|第[一二三四五六七八九十百千\d]+[章节條条篇部]|[一二三四五六七八九十]+、|[（(][一二三四五六七八九十\d]+[）)]|[图表圖]\s*\d+[-.－]\d+)/u;
    let doubles = 0;
    for (const li of doc.querySelectorAll('li')) {
        const list = li.parentElement;
        const ordered = list && list.tagName === 'OL' && li.getAttribute('data-list') !== 'bullet' &&
                        !/list-style-type:\s*none/.test(list.getAttribute('style') || '');
        if (ordered && label.test(li.textContent)) doubles++;
    }
    return {
        words,
        images: doc.querySelectorAll('img').length,
        ids,
        numbering: doc.querySelectorAll('ol[type], ol[start], li[value]').length,
        doubles,
        size: html.length,
    };
}

function compare(a, b) {
    let lost = 0;
    for (const [w, n] of Object.entries(a.words)) lost += Math.max(0, n - (b.words[w] || 0));
    const kept = new Set(b.ids);
    return {
        words: Object.values(a.words).reduce((x, y) => x + y, 0),
        words_lost: lost,
        images_lost: Math.max(0, a.images - b.images),
        ids_lost: a.ids.filter((id) => !kept.has(id)).length,
        numbering_lost: Math.max(0, a.numbering - b.numbering),
        double_numbers: b.doubles,
    };
}

async function main() {
    const files = process.argv.slice(2);
    if (!files.length) {
        console.error('usage: node check.js FRAGMENT.html...');
        process.exit(2);
    }
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--allow-file-access-from-files'],
        protocolTimeout: 600000,
    });
    const rows = [];
    try {
        const only = (process.env.EDITORS || '').split(',').filter(Boolean);
        for (const [name, ed] of Object.entries(editors)) {
            if (only.length && !only.includes(name)) continue;
            const page = await browser.newPage();
            page.on('pageerror', (e) => console.error(`${name}: ${e}`));
            if (process.env.DUMP) page.on('console', (m) => console.error(m.text()));
            if (process.env.DUMP) await page.evaluateOnNewDocument('window.DUMP = 1');
            page.setDefaultTimeout(300000);
            await page.goto('file://' + path.join(__dirname, 'blank.html'));
            // By URL, so that TinyMCE finds its theme and plugins beside its script.
            for (const s of ed.scripts) await page.addScriptTag({ url: 'file://' + s });
            await page.evaluate(`window.measure = ${measure.toString()}`);
            for (const file of files) {
                console.error(`${name}: ${path.basename(file)}`);
                const html = fs.readFileSync(file, 'utf8');
                const got = await page.evaluate(
                    async (run, html) => {
                        const f = eval('(' + run + ')');
                        const out = await f(html);
                        if (window.DUMP) console.log(out);
                        return [measure(html), measure(out)];
                    },
                    ed.run.toString(), html);
                if (process.env.DUMP) console.error(JSON.stringify(got));
                rows.push({ editor: name, file: path.basename(file), ...compare(got[0], got[1]) });
            }
            await page.close();
        }
    } finally {
        await browser.close();
    }
    const cols = ['editor', 'file', 'words', 'words_lost', 'images_lost', 'ids_lost', 'numbering_lost', 'double_numbers'];
    console.log(cols.join('\t'));
    for (const r of rows) console.log(cols.map((c) => r[c]).join('\t'));
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});

"""The card registry of the fake platform: cards kept in memory, the registration road
(create, uploads by plan, upload completion, card completion), reads, inventories,
downloads and deletion. Off until a test turns it on (POST /__fake/registry); scripts
still win over it, and a script answer {"action": "pass"} hands a request to it.

Configuration (POST /__fake/registry, every key optional; the registry is reset):
  {"protocol": "single_put" | "multipart" | "azure_block_blob" | "local_fs",
   "part_size": 5,              multipart part size and Azure block size in bytes
   "download": "presigned" | "local",
   "faults": {"ROUTE": [ANSWER or "pass", ...]}}
An ANSWER is a script answer ({"status", "headers", "body", "action"}), used once in
order before the route behaves normally again. ROUTE names: create, part_url,
single_put, part_put, azure_put, local_put, upload_complete, card_complete, list, latest,
get, inventory, download_init, download_get, delete.

Presigned storage URLs point back at this server under /__store/, named by "localhost"
so that the client sees them on another origin than 127.0.0.1; the local-storage
plan and local downloads are paths on the platform's own origin and need the access
token. Idempotency: a create repeated with the same Idempotency-Key and body gets the
first answer again.
"""

import base64
import hashlib
import json
import os
import threading
import time
import urllib.parse

TOKEN_HEADER = "x-tolm-access-token"


def uuid7():
    ms = int(time.time() * 1000)
    rand = bytearray(os.urandom(10))
    b = ms.to_bytes(6, "big") + bytes([0x70 | (rand[0] & 0x0F), rand[1]]) + \
        bytes([0x80 | (rand[2] & 0x3F)]) + bytes(rand[3:10])
    h = b.hex()
    return "%s-%s-%s-%s-%s" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])


def ref_text(r):
    text = "%s/%s/%s@%s" % (r.get("space") or "<missing-space>", r["kind"], r["name"], r["version"])
    return text + ("#" + r["uid"] if r.get("uid") else "")


def relationships_of(spec):
    """The outbound relationships the platform derives from a spec: the references of its
    Service components (with their aliases) and of its card_refs list, one text per
    reference in byte order of their text form, and one typed entry per reference (per
    component alias for a component's reference)."""
    if not isinstance(spec, dict):
        return {}
    refs, aliases = [], {}
    for c in spec.get("components") or []:
        if isinstance(c, dict) and isinstance(c.get("ref"), dict) and "kind" in c["ref"]:
            refs.append(c["ref"])
            aliases.setdefault(ref_text(c["ref"]), []).append(c.get("alias"))
    refs += [r for r in spec.get("card_refs") or [] if isinstance(r, dict) and "kind" in r]
    by_text = {}
    for r in refs:
        by_text.setdefault(ref_text(r), r)
    texts = sorted(by_text, key=lambda t: t.encode())
    typed = []
    for t in texts:
        for alias in aliases.get(t, [None]):
            typed.append(dict({"ref": by_text[t]}, **({"alias": alias} if alias else {})))
    return {"outbound": texts, "outbound_refs": typed} if texts else {}


def problem(status, code, detail):
    body = {"type": "about:blank", "title": code, "status": status, "detail": detail,
            "code": code, "details": {}, "remediation": ""}
    return {"status": status, "body": json.dumps(body),
            "headers": [["content-type", "application/problem+json"]]}


def ok(value, status=200, headers=()):
    return {"status": status, "body": json.dumps(value, separators=(",", ":")),
            "headers": [["content-type", "application/json"], *headers]}


def b64sha(data):
    return base64.b64encode(hashlib.sha256(data).digest()).decode()


def store_base(base):
    """The storage origin: this server under the name localhost."""
    scheme, _, authority = base.partition("://")
    return "%s://localhost:%s" % (scheme, authority.rpartition(":")[2])


def version_key(v):
    core = v.split("+")[0].split("-")[0]
    try:
        return tuple(int(x) for x in core.split(".")), "-" not in v.split("+")[0]
    except ValueError:
        return (0,), False


class Registry:
    def __init__(self):
        self.lock = threading.Lock()
        self.enabled = False
        self.configure({})

    def configure(self, config):
        with self.lock:
            self.enabled = True
            self.protocol = config.get("protocol", "single_put")
            self.part_size = int(config.get("part_size", 5))
            self.download = config.get("download", "presigned")
            self.faults = {k: list(v) for k, v in config.get("faults", {}).items()}
            self.cards = {}        # uid -> card record
            self.uploads = {}      # upload id -> {"uid", "path", "bytes", "parts", "blocks", "done"}
            self.idempotent = {}   # key -> (body, answer)

    def disable(self):
        with self.lock:
            self.enabled = False

    # ----------------------------------------------------------------------------------
    def handle(self, method, path, query, headers, body, base):
        """The answer to one request, or None when no registry route matches."""
        route, args = self.route(method, path)
        if route is None:
            return None
        with self.lock:
            queue = self.faults.get(route)
            if queue:
                answer = queue.pop(0)
                if answer != "pass":
                    return answer
            q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
            h = {k.lower(): v for k, v in headers}
            if route in ("create", "part_url", "local_put", "upload_complete", "card_complete", "list",
                         "latest", "get", "inventory", "download_init", "delete") or \
                    (route == "download_get" and args[0] == "local"):
                if not h.get(TOKEN_HEADER, "").startswith("Bearer "):
                    return problem(401, "TOLM_AUTH_401_UNAUTHENTICATED", "missing access token")
            return getattr(self, "r_" + route)(args, q, h, body, base)

    @staticmethod
    def route(method, path):
        parts = [urllib.parse.unquote(p) for p in path.split("/")[1:]]
        n = len(parts)
        if method == "POST" and parts == ["v1", "cards"]:
            return "create", ()
        if method == "GET" and parts == ["v1", "cards"]:
            return "list", ()
        if method == "POST" and n == 5 and parts[:3] == ["v1", "cards", "upload"] and parts[4] == "part-url":
            return "part_url", (parts[3],)
        if method == "POST" and n == 5 and parts[:3] == ["v1", "cards", "upload"] and parts[4] == "complete":
            return "upload_complete", (parts[3],)
        if method == "PUT" and n == 5 and parts[:3] == ["v1", "cards", "upload"] and parts[4] == "local":
            return "local_put", (parts[3],)
        if method == "POST" and parts == ["v1", "cards", "download", "init"]:
            return "download_init", ()
        if method == "GET" and parts == ["v1", "cards", "download", "local"]:
            return "download_get", ("local",)
        if method == "POST" and n == 4 and parts[:2] == ["v1", "cards"] and parts[3] == "complete":
            return "card_complete", (parts[2],)
        if method in ("GET", "DELETE") and parts == ["v1", "cards", "by-ref"]:
            return ("get" if method == "GET" else "delete"), ("by-ref",)
        if method in ("GET", "DELETE") and n == 5 and parts[:3] == ["v1", "cards", "by-uid"]:
            return ("get" if method == "GET" else "delete"), ("by-uid", parts[3], parts[4])
        if method == "GET" and n == 4 and parts[:2] == ["v1", "cards"] and parts[3] == "artifacts":
            return "inventory", (parts[2],)
        if method == "GET" and n == 6 and parts[:2] == ["v1", "cards"] and parts[5] == "latest":
            return "latest", (parts[2], parts[3], parts[4])
        if method == "PUT" and n == 3 and parts[:2] == ["__store", "put"]:
            return "single_put", (parts[2],)
        if method == "PUT" and n == 4 and parts[:2] == ["__store", "part"]:
            return "part_put", (parts[2], parts[3])
        if method == "PUT" and n == 3 and parts[:2] == ["__store", "azure"]:
            return "azure_put", (parts[2],)
        if method == "GET" and n >= 4 and parts[:2] == ["__store", "get"]:
            return "download_get", ("presigned", parts[2], "/".join(parts[3:]))
        return None, ()

    # ----------------------------------------------------------------------------------
    # Registration.
    @staticmethod
    def ref(card):
        m = card["envelope"]["metadata"]
        r = {"kind": card["envelope"]["kind"], "name": m["name"], "version": m["version"],
             "space": m["space"], "uid": card["uid"]}
        return r

    def outcome(self, card, kind):
        return {"card_ref": self.ref(card), "spec_hash": card["spec_hash"],
                "artifact_hash": card["envelope"]["metadata"].get("artifact_hash"),
                "status": card["status"], "outcome": kind, "card_blob_uri": None}

    def plan(self, upload_id, size, base):
        base = store_base(base)
        p = self.protocol
        if p == "single_put":
            return {"protocol": "single_put",
                    "data": {"put_url": base + "/__store/put/" + upload_id,
                             "required_headers": [{"name": "x-fake-store", "value": "yes"}],
                             "ttl_secs": 900}}
        if p == "local_fs":
            return {"protocol": "local_fs",
                    "data": {"put_url": "/v1/cards/upload/" + upload_id + "/local", "ttl_secs": 900}}
        count = max(1, (size + self.part_size - 1) // self.part_size)
        if p == "multipart":
            return {"protocol": "multipart",
                    "data": {"part_count": count, "part_size_bytes": self.part_size,
                             "part_url_ttl_secs": 900,
                             "required_headers": [{"name": "x-fake-store", "value": "yes"}]}}
        return {"protocol": "azure_block_blob",
                "data": {"sas_url": base + "/__store/azure/" + upload_id + "?sv=fake&sig=x",
                         "block_size_bytes": self.part_size, "block_count_planned": count}}

    def r_create(self, args, q, h, body, base):
        key = h.get("idempotency-key")
        if key and key in self.idempotent:
            first_body, answer = self.idempotent[key]
            if first_body == body:
                return answer
            return problem(409, "TOLM_REGISTRY_409_IDEMPOTENCY_CONFLICT", "key reused with another body")
        try:
            submissions = json.loads(body)["submissions"]
        except (ValueError, KeyError, TypeError):
            return problem(400, "TOLM_REGISTRY_400_INVALID_CARD_SPEC", "bad submission")
        outcomes, plans, root = [], [], None
        for sub in submissions:
            m = sub["metadata"]
            ident = (sub["kind"], m.get("space"), m["name"], m.get("version") or "1.0.0")
            existing = next((c for c in self.cards.values() if c["ident"] == ident and not c["deleted"]), None)
            if existing is not None and existing["status"] == "active":
                outcomes.append(self.outcome(existing, "idempotent_noop"))
                root = root or self.ref(existing)
                continue
            uid = uuid7()
            envelope = {"apiVersion": sub["apiVersion"], "kind": sub["kind"],
                        "metadata": dict(m, version=ident[3], uid=uid), "spec": sub["spec"]}
            relationships = relationships_of(sub["spec"])
            if relationships:
                envelope["relationships"] = relationships
            card = {"uid": uid, "ident": ident, "envelope": envelope, "deleted": False,
                    "spec_hash": hashlib.sha256(json.dumps(sub["spec"], sort_keys=True).encode()).hexdigest(),
                    "status": "pending" if sub["artifacts"] else "active",
                    "artifacts": {a["relative_path"]: a for a in sub["artifacts"]},
                    "stored": {}, "created": "2026-01-01T00:00:00Z"}
            self.cards[uid] = card
            root = root or self.ref(card)
            outcomes.append(self.outcome(card, "registered"))
            entries = []
            for a in sub["artifacts"]:
                upload_id = "tlu_" + uuid7()
                self.uploads[upload_id] = {"uid": uid, "path": a["relative_path"], "parts": {},
                                           "blocks": {}, "bytes": None}
                entries.append({"relative_path": a["relative_path"], "upload_id": upload_id,
                                "plan": self.plan(upload_id, a.get("size_bytes", 0), base)})
            if entries:
                plans.append({"card_ref": self.ref(card), "entries": entries})
        answer = ok({"root": root, "outcomes": outcomes, "upload_plans": plans}, 201)
        if key:
            self.idempotent[key] = (body, answer)
        return answer

    def r_single_put(self, args, q, h, body, base):
        up = self.uploads.get(args[0])
        if up is None:
            return {"status": 404, "body": "no such upload"}
        up["bytes"] = body
        return {"status": 200, "headers": [["ETag", '"%s"' % hashlib.md5(body).hexdigest()]]}

    r_local_put = r_single_put

    def r_part_url(self, args, q, h, body, base):
        if args[0] not in self.uploads:
            return problem(404, "TOLM_STORAGE_404_UPLOAD_NOT_FOUND", "no such upload")
        n = q.get("part_number", "")
        return ok({"url": store_base(base) + "/__store/part/" + urllib.parse.quote(args[0], safe="") + "/" + n,
                   "ttl_secs": 900})

    def r_part_put(self, args, q, h, body, base):
        up = self.uploads.get(args[0])
        if up is None:
            return {"status": 404, "body": "no such upload"}
        etag = '"part-%s-%s"' % (args[1], hashlib.md5(body).hexdigest()[:8])
        up["parts"][int(args[1])] = (etag, body)
        return {"status": 200, "headers": [["ETag", etag]]}

    def r_azure_put(self, args, q, h, body, base):
        up = self.uploads.get(args[0])
        if up is None or q.get("comp") != "block":
            return {"status": 404, "body": "no such upload"}
        index = int(base64.b64decode(q["blockid"]).decode())
        up["blocks"][index] = body
        return {"status": 201}

    def r_upload_complete(self, args, q, h, body, base):
        up = self.uploads.get(args[0])
        if up is None:
            return problem(404, "TOLM_STORAGE_404_UPLOAD_NOT_FOUND", "no such upload")
        done = json.loads(body)
        data = done["data"]
        if done["protocol"] == "single_put":
            content = up["bytes"]
        elif done["protocol"] == "multipart":
            content = b""
            for p in data["parts"]:
                etag, part = up["parts"].get(p["part_number"], (None, b""))
                if etag != p["e_tag"]:
                    return problem(400, "TOLM_STORAGE_400_INVALID_UPLOAD_ID", "part e-tag mismatch")
                content += part
        else:
            content = b"".join(up["blocks"].get(i, b"") for i in range(data["block_count"]))
        card = self.cards[up["uid"]]
        declared = card["artifacts"][up["path"]]
        if content is None or len(content) != declared.get("size_bytes") or b64sha(content) != declared.get("sha256"):
            return problem(400, "TOLM_STORAGE_400_SHA256_MISMATCH", "uploaded bytes differ from the declaration")
        card["stored"][up["path"]] = content
        return ok({"stored": {"storage_path": "tenant/" + up["uid"] + "/" + up["path"],
                              "sha256": b64sha(content), "size_bytes": len(content),
                              "content_type": declared.get("content_type"),
                              "created_at": "2026-01-01T00:00:00Z", "sse_marker": None}})

    def r_card_complete(self, args, q, h, body, base):
        card = self.cards.get(args[0])
        if card is None:
            return problem(404, "TOLM_REGISTRY_404_CARD_NOT_FOUND", "no such card")
        kind = "idempotent_noop" if card["status"] == "active" else "registered"
        if set(card["stored"]) == set(card["artifacts"]):
            card["status"] = "active"
        return ok({"root": self.ref(card), "outcomes": [self.outcome(card, kind)], "upload_plans": []})

    # ----------------------------------------------------------------------------------
    # Reads.
    def live(self):
        return [c for c in self.cards.values() if not c["deleted"]]

    def answer_card(self, card):
        if card is None:
            return problem(404, "TOLM_REGISTRY_404_CARD_NOT_FOUND", "no such card")
        return ok({"card": card["envelope"], "created_at": card["created"], "updated_at": card["created"]})

    def summary(self, card):
        m = card["envelope"]["metadata"]
        return {"card_uid": card["uid"], "kind": card["envelope"]["kind"], "space": m["space"],
                "name": m["name"], "version": m["version"], "status": card["status"],
                "spec_hash": card["spec_hash"], "artifact_hash": m.get("artifact_hash"),
                "created_at": card["created"], "updated_at": card["created"]}

    def r_list(self, args, q, h, body, base):
        items = [self.summary(c) for c in self.live()
                 if all(q.get(k) in (None, self.summary(c)[k]) for k in ("kind", "space", "name", "status"))]
        limit = int(q.get("limit", "100"))
        start = int(q.get("cursor", "0"))
        page = items[start:start + limit] if limit > 0 else items
        answer = {"items": page}
        if limit > 0 and start + limit < len(items):
            answer["next_cursor"] = str(start + limit)
        return ok(answer)

    def r_latest(self, args, q, h, body, base):
        found = [c for c in self.live() if c["ident"][:3] == (args[0], args[1], args[2])]
        found.sort(key=lambda c: version_key(c["ident"][3]))
        return self.answer_card(found[-1] if found else None)

    def find(self, args, q):
        if args[0] == "by-uid":
            c = self.cards.get(args[2])
            return c if c and not c["deleted"] and c["envelope"]["kind"] == args[1] else None
        ident = (q.get("kind"), q.get("space"), q.get("name"), q.get("version"))
        return next((c for c in self.live() if c["ident"] == ident), None)

    def r_get(self, args, q, h, body, base):
        return self.answer_card(self.find(args, q))

    def r_delete(self, args, q, h, body, base):
        card = self.find(args, q)
        if card is None:
            return problem(404, "TOLM_REGISTRY_404_CARD_NOT_FOUND", "no such card")
        card["deleted"] = True
        return ok({"card_uid": card["uid"], "deleted": True})

    def r_inventory(self, args, q, h, body, base):
        card = self.cards.get(args[0])
        if card is None or card["deleted"]:
            return problem(404, "TOLM_REGISTRY_404_CARD_NOT_FOUND", "no such card")
        return ok({"artifacts": [{"relative_path": p, "sha256": b64sha(data), "size_bytes": len(data),
                                  "content_type": card["artifacts"][p].get("content_type")}
                                 for p, data in sorted(card["stored"].items())]})

    def r_download_init(self, args, q, h, body, base):
        ask = json.loads(body)
        card = self.cards.get(ask["card_uid"])
        if card is None or ask["relative_path"] not in card["stored"]:
            return problem(404, "TOLM_STORAGE_404_OBJECT_NOT_FOUND", "no such artifact")
        data = card["stored"][ask["relative_path"]]
        path = urllib.parse.quote(ask["relative_path"], safe="/")
        if self.download == "local":
            url = "/v1/cards/download/local?uid=%s&path=%s" % (card["uid"], urllib.parse.quote(ask["relative_path"], safe=""))
        else:
            url = store_base(base) + "/__store/get/" + card["uid"] + "/" + path
        return ok({"plan": {"get_url": url, "ttl_secs": 900}, "size_bytes": len(data), "sha256": b64sha(data)})

    def r_download_get(self, args, q, h, body, base):
        if args[0] == "local":
            uid, path = q.get("uid"), q.get("path")
        else:
            uid, path = args[1], args[2]
        card = self.cards.get(uid)
        if card is None or path not in card["stored"]:
            return {"status": 404, "body": "no such object"}
        return {"status": 200, "body": card["stored"][path].decode("latin-1"),
                "headers": [["content-type", "application/octet-stream"]]}

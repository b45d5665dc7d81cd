require 'json'
require 'zlib'

module Hostsim
  # The `render` job: the view of the active model through the extension's layer stack, written to an
  # image file by the extension's Ruby render API (`initAPI`, then `renderFrameStart` with a resolution
  # and a progress callback), as another extension's script would ask for it.
  #
  # With a project file, the model is first opened again as a new document whose stored layer stack is
  # the project's: the stack is written into the model's attribute dictionary in the format the extension
  # keeps it in, exactly as a model saved with that stack holds it, and the extension reads it from there.
  module RenderJob
    # The product's Ruby module and the attribute dictionary that holds a model's layer stack.
    API_MODULE = 'LimnexEx'
    DICTIONARY = 'Limnex'
    CHUNK_BYTES = 10_000_000
    # The view keeps the output's proportions (the output takes the view's aspect) at a size that redraws
    # quickly; it is at most this wide.
    VIEW_WIDTH = 960

    class Failure < StandardError; end

    module_function

    def run(args)
      output = File.expand_path(args.fetch('output') { raise Failure, 'output=FILE is required' })
      check_output(output)
      model = Sketchup.hostsim_active or raise Failure, 'no model is open'
      width, height = size(args['size'], model.active_view)
      model = open_with_project(model, args['project']) if args['project']
      unless model.attribute_dictionary(DICTIONARY)
        raise Failure, "#{model.path.to_s.empty? ? 'the model' : model.path} holds no layer stack; " \
                       'give a project file (project=FILE.lmx)'
      end
      fit_view(width, height)
      render(output, width, height, Float(args.fetch('timeout', '300')))
      0
    rescue Failure, SystemCallError => e
      warn "render: #{e.message}"
      1
    end

    def size(text, view)
      return [view.vpwidth, view.vpheight] unless text
      match = /\A(\d+)x(\d+)\z/.match(text) or raise Failure, "size must be WxH, not #{text}"
      w, h = match[1].to_i, match[2].to_i
      raise Failure, "size #{text} is outside 64 to 16000 pixels a side" unless [w, h].all? { |v| v.between?(64, 16_000) }
      [w, h]
    end

    # Refused before anything is rendered; an existing file stays as it is until the new image replaces it.
    def check_output(output)
      raise Failure, "#{output} is a folder" if File.directory?(output)
      folder = File.dirname(output)
      raise Failure, "no folder #{folder} for #{output}" unless File.directory?(folder)
      raise Failure, "cannot write into the folder #{folder}" unless File.writable?(folder)
      raise Failure, "#{output} is read-only" if File.exist?(output) && !File.writable?(output)
    end

    # [width, height] from the header of a PNG, BMP or JPEG file; nil for other files.
    def image_size(path)
      File.open(path, 'rb') do |f|
        head = f.read(26) || ''
        return head[16, 8].unpack('NN') if head.start_with?("\x89PNG".b)
        return [head[18, 4].unpack1('l<'), head[22, 4].unpack1('l<').abs] if head.start_with?('BM')
        return nil unless head.start_with?("\xFF\xD8".b)

        f.seek(2)
        while (marker = f.read(4)) && marker.bytesize == 4
          type, length = marker.unpack('xCn')
          return f.read(5).unpack('xnn').reverse if (0xC0..0xCF).cover?(type) && ![0xC4, 0xC8, 0xCC].include?(type)

          f.seek(length - 2, IO::SEEK_CUR)
        end
        nil
      end
    end

    # The extension writes the size asked for or fails; a file of another size is worth a word all the same.
    def size_note(written, width, height)
      return nil if written.nil? || written == [width, height]

      "the image is #{written.join('x')}, not the #{width}x#{height} asked for"
    end

    # A new document with the model's content and the project as its stored stack; the model's file stays
    # as it is. The copy keeps the model's path, so files the project names beside the model are found.
    def open_with_project(model, project)
      bytes = begin
        File.binread(project)
      rescue SystemCallError => e
        raise Failure, "cannot read the project #{project}: #{e.message}"
      end
      raise Failure, "the project #{project} is empty" if bytes.empty?
      data = JSON.parse(JSON.generate(ModelFile.dump(model)))
      data.delete('guid')
      (data['attributes'] || {}).delete(DICTIONARY)
      copy = ModelFile.build(data)
      copy.hostsim_loaded(model.path, nil)
      stored_dictionary(bytes).each { |key, value| copy.set_attribute(DICTIONARY, key, value) }
      Sketchup.hostsim_open_model(copy)
      copy
    end

    # The stored form: the zlib stream of the bytes in chunks of at most ten million bytes, each chunk an
    # array of its byte count and the bytes in little-endian groups of three.
    def stored_dictionary(bytes)
      compressed = Zlib::Deflate.deflate(bytes)
      size = compressed.bytesize
      count = size <= CHUNK_BYTES ? 1 : size / CHUNK_BYTES + 1
      dictionary = { 'serialization_v' => 2, 'buffer_size' => bytes.bytesize, 'compressed_size' => size }
      count.times do |i|
        dictionary[i.to_s] = chunk_array(compressed.byteslice(i * CHUNK_BYTES, CHUNK_BYTES) || '')
      end
      dictionary
    end

    def chunk_array(chunk)
      b = chunk.bytes
      [b.size] + (0..b.size / 3).map { |j| (0..2).sum { |k| (b[3 * j + k] || 0) << (8 * k) } }
    end

    def fit_view(width, height)
      k = (width.to_f / VIEW_WIDTH).ceil
      k -= 1 while k > 1 && (width % k != 0 || height % k != 0)
      view = if k == 1 && width > VIEW_WIDTH
               [VIEW_WIDTH, (VIEW_WIDTH * height.to_f / width).round]
             else
               [width / k, height / k]
             end
      Hostsim.view_size = view unless Hostsim.view_size == view
      Hostsim.run_until(5) { !Sketchup.hostsim_active.active_view.hostsim_invalid? }
    end

    def render(output, width, height, timeout)
      api = Object.const_get(API_MODULE) if Object.const_defined?(API_MODULE)
      raise Failure, "the extension (#{API_MODULE}) is not loaded" unless api.respond_to?(:initAPI)
      api.initAPI('hostsim render', nil)
      before = File.exist?(output) ? File.stat(output) : nil
      started_at = Hostsim.clock
      progress = 0.0
      callback = proc do |value, _data|
        progress = value.to_f
        true
      end
      started = api.renderFrameStart(output, { 'resolution' => [width, height] }, callback, nil)
      raise Failure, "#{API_MODULE}.renderFrameStart refused the request (its log says why)" unless started
      # The extension ends a request with a last call of 1.0 once the file is written, or -1.0 when the
      # run failed (its log says why).
      finished = Hostsim.run_until(timeout) { progress >= 1.0 || progress.negative? }
      raise Failure, "no result after #{timeout} s (progress #{(progress * 100).round} %)" unless finished
      raise Failure, "the extension reported that the render failed (see its log)" if progress.negative?
      after = File.exist?(output) ? File.stat(output) : nil
      if after.nil? || (before && [after.ino, after.mtime] == [before.ino, before.mtime])
        raise Failure, "the render ended without writing #{output}"
      end
      seconds = Hostsim.clock - started_at
      written = image_size(output)
      w, h = written || [width, height]
      puts format('render: wrote %<file>s (%<w>dx%<h>d) in %<s>.2f s', file: output, w: w, h: h, s: seconds)
      note = size_note(written, width, height)
      puts "render: #{note}" if note
    end
  end

  Jobs.register('render', 'the view through the layer stack to an image file: output=FILE[,project=FILE.lmx]' \
                          '[,size=WxH][,timeout=SECONDS]') { |a| RenderJob.run(a) }
end
